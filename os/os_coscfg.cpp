// The configuration handle: creates, loads and deletes its body and passes
// the value operations on to it.
#include "os/os_coscfg.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

// Points to the configuration constructed last, and is null before the first one and after that
// one is destroyed.
COsCfg* g_poscfg = nullptr;
char s_szOsServicesArguments[2048];
bool s_blTopMostInvocation = false;
char s_szUniqueName[64];
char s_szWriteableRootPath[512];
bool s_blNonOsWithoutConstIni = false;

#define OSCFG_NULL_IMPL() OSLOG(OS_LOG_PROGRAM, OSLOGTXT_NULL_IMPL_PTR)

// Never returns null: a missing configuration and a missing value both give an empty text, so
// callers can parse the result directly.
const char* OsCfgText(unsigned int a_u32Section, unsigned int a_u32Tag) {
  const char* value = g_poscfg ? g_poscfg->Get(a_u32Section, a_u32Tag) : nullptr;
  return value ? value : "";
}

// Base 0 lets the prefix choose the base: "0x10" gives 16, "010" gives 8. An empty or missing
// value gives 0 and cannot be told from a stored "0".
long OsCfgLong(unsigned int a_u32Section, unsigned int a_u32Tag) {
  return strtol(OsCfgText(a_u32Section, a_u32Tag), nullptr, 0);
}

COsCfg::COsCfg(const char* a_szUniqueName, EOSCFGENTITY a_eEntity, const char* a_szArguments,
               const OsCfgVersion* a_pversion, bool a_blForceSetAccess, const char* a_szProgramPath)
    : m_poscfgimpl(nullptr) {
  // First of all, so that what the load calls already finds the configuration.
  g_poscfg = this;
  // When this allocation fails the object still exists without a body, which is why the methods
  // test m_poscfgimpl first.
  m_poscfgimpl = new (std::nothrow) COsCfgImpl(a_szUniqueName, a_eEntity);
  if (!m_poscfgimpl) {
    OSLOG(OS_LOG_PROGRAM, OSLOGTXT_ALLOC_FAILED);
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_poscfgimpl, 8, "COsCfgImpl");
  // The start values go in first, then the caller's tables, then the debug defaults, and Load runs
  // on top of all three.
  m_poscfgimpl->SetStartValues(a_blForceSetAccess, a_szProgramPath, a_pversion);
  m_poscfgimpl->ReadCallerTables(a_szArguments);
  m_poscfgimpl->WriteDebugDefaults();
  Load();
  // Keeps an error number left behind by the load from being taken for a failure of the caller's
  // next step.
  errno = 0;
}

COsCfg::~COsCfg() {
  if (m_poscfgimpl) OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_poscfgimpl);
  // g_poscfg still points here while the body is deleted, so code run by that deletion can still
  // reach this object.
  delete m_poscfgimpl;
  m_poscfgimpl = nullptr;
  // A configuration constructed later has taken over the pointer, and destroying this one must not
  // clear it.
  if (g_poscfg == this) g_poscfg = nullptr;
}

// Null also stands for a missing body, so a caller that needs a text goes through OsCfgText
// instead.
const char* COsCfg::Get(unsigned int a_u32Section, unsigned int a_u32Tag) {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return nullptr;
  }
  return m_poscfgimpl->Get(a_u32Section, a_u32Tag);
}

EOSSTS COsCfg::Set(unsigned int a_u32Section, unsigned int a_u32Tag, const char* a_szValue) {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return OS_STS_FAIL;
  }
  return m_poscfgimpl->Set(a_u32Section, a_u32Tag, a_szValue);
}

const char* COsCfg::Get(const char* a_szSection, const char* a_szTag) {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return nullptr;
  }
  return m_poscfgimpl->Get(a_szSection, a_szTag);
}

char** COsCfg::GetThrowAwayPointer() {
  // Shared by every thread and never read: only strtol writes it.
  static char* s_szThrowAway;
  return &s_szThrowAway;
}

void COsCfg::Load() {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return;
  }
  m_poscfgimpl->Load();
}

namespace {

// The text may be the directory text itself, or lie inside it.
void SetDirectoryText(COsCfgImpl* a_pbody, unsigned int a_u32Tag, char* a_szField, const char* a_szText) {
  char text[OS_PATH_SIZE];
  COsString::SStrPrintf(text, sizeof text, "%s", a_szText ? a_szText : "");
  // Copies the full OS_PATH_SIZE bytes, so the field passed in must be at least that large.
  memcpy(a_szField, text, sizeof text);
  a_pbody->Set(OS_CFGSECTION_MAIN, a_u32Tag, a_szField);
}

}  // namespace

// The name is stored as the model directory; the osrunner search uses that value as a folder name
// below the system directory.
void COsCfg::SetModelName(const char* a_szName) {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return;
  }
  SetDirectoryText(m_poscfgimpl, OS_CFGTAG_MODELDIRECTORY, m_poscfgimpl->m_szModelDirectory, a_szName);
}

void COsCfg::SetLogDirectory(const char* a_szPath) {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return;
  }
  SetDirectoryText(m_poscfgimpl, OS_CFGTAG_LOGDIRECTORY, m_poscfgimpl->m_szLogDirectory, a_szPath);
}

void COsCfg::StopManageLogDirectories() {
  // Does nothing, and logs nothing, when there is no body.
  if (m_poscfgimpl) m_poscfgimpl->StopLogDirectoryManager();
}


const OsCfgEnv* COsCfg::GetEnvList() {
  if (!m_poscfgimpl) {
    OSCFG_NULL_IMPL();
    return nullptr;
  }
  return m_poscfgimpl->GetEnvList();
}
