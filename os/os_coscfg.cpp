// Minimal configuration store: the value table and the environment
// operations the services start needs.  The full store replaces this body.
#include "os/os_coscfg.h"

#include <dlfcn.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"

COsCfg* g_poscfg = nullptr;
char s_szOsServicesArguments[2048];
bool s_blTopMostInvocation = false;
char s_szUniqueName[64];
char s_szWriteableRootPath[512];
bool s_blNonOsWithoutConstIni = false;

extern char** environ;

namespace {
const unsigned kSections = 5;
const unsigned kTags = 397;
std::mutex s_argumentsLock;
}  // namespace

class COsCfgImpl {
 public:
  const char* values[kSections + 1][kTags + 1] = {};
  char logDirectory[512] = "";
  char modelDirectory[512] = "";
};

COsCfg::COsCfg(const char*, EOSCFGENTITY, const char*, const OsCfgVersion*, bool, const char*)
    : m_poscfgimpl(nullptr) {
  g_poscfg = this;
  m_poscfgimpl = new (std::nothrow) COsCfgImpl;
  if (m_poscfgimpl) Set(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_DEBUG, "0");
}

COsCfg::~COsCfg() {
  delete m_poscfgimpl;
  m_poscfgimpl = nullptr;
  if (g_poscfg == this) g_poscfg = nullptr;
}

const char* COsCfg::Get(unsigned int a_u32Section, unsigned int a_u32Tag) {
  if (!m_poscfgimpl) return nullptr;
  if (a_u32Section < 1 || a_u32Section > kSections || a_u32Tag < 1 || a_u32Tag > kTags) return "";
  const char* v = m_poscfgimpl->values[a_u32Section][a_u32Tag];
  return v ? v : "";
}

EOSSTS COsCfg::Set(unsigned int a_u32Section, unsigned int a_u32Tag, const char* a_szValue) {
  if (!m_poscfgimpl) return OS_STS_FAIL;
  if (a_u32Section < 1 || a_u32Section > kSections || a_u32Tag < 1 || a_u32Tag > kTags) return OS_STS_BAD_ARGUMENT;
  m_poscfgimpl->values[a_u32Section][a_u32Tag] = a_szValue;
  return OS_STS_SUCCESS;
}

const char* COsCfg::Get(const char*, const char*) { return m_poscfgimpl ? "" : nullptr; }
char** COsCfg::GetThrowAwayPointer() {
  static char* s_pszThrowAway;
  return &s_pszThrowAway;
}
EOSSTS COsCfg::Load() { return OS_STS_SUCCESS; }
void COsCfg::SetModelName(const char* a_szName) {
  if (m_poscfgimpl && a_szName) snprintf(m_poscfgimpl->modelDirectory, 512, "%s", a_szName);
}
void COsCfg::StopManageLogDirectories() {}
EOSSTS COsCfg::Dump(const char*) { return OS_STS_SUCCESS; }

EOSSTS COsCfg::GetEnv(const char* a_szName, const char* a_szDefault, unsigned long a_u32Size, char* a_szValue,
                      bool) {
  if (!a_szName || !*a_szName || !a_szValue || a_u32Size <= 1) return OS_STS_BAD_ARGUMENT;
  const char* v = getenv(a_szName);
  if (!v || !*v) v = a_szDefault ? a_szDefault : "";
  size_t len = strlen(v);
  if (len >= a_u32Size) {
    a_szValue[0] = 0;
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memcpy(a_szValue, v, len + 1);
  return len ? OS_STS_SUCCESS : OS_STS_FAIL;
}

int COsCfg::GetEnvLong(const char* a_szName, int a_iDefault) {
  if (!a_szName) return 0;
  const char* v = getenv(a_szName);
  if (!v || strlen(v) >= 32) return a_iDefault;
  return atoi(v);
}

bool COsCfg::GetEnvBool(const char* a_szName, bool a_blDefault) {
  const char* v = a_szName ? getenv(a_szName) : nullptr;
  if (!v) return a_blDefault;
  if (!strcasecmp(v, "true") || !strcmp(v, "1")) return true;
  if (!strcasecmp(v, "false") || !strcmp(v, "0")) return false;
  return a_blDefault;
}

EOSSTS COsCfg::ExistEnv(const char* a_szName) {
  return a_szName && getenv(a_szName) ? OS_STS_SUCCESS : OS_STS_FAIL;
}

EOSSTS COsCfg::SetEnv(const char* a_szName, const char* a_szValue) {
  if (!a_szName || !*a_szName) return OS_STS_BAD_ARGUMENT;
  int rc = a_szValue ? setenv(a_szName, a_szValue, 1) : unsetenv(a_szName);
  return rc == 0 ? OS_STS_SUCCESS : OS_STS_BUFFER_TOO_SMALL;
}

EOSSTS COsCfg::SetEnvUtf8ToUnicode(const char* a_szName, const char* a_szValue) { return SetEnv(a_szName, a_szValue); }

char** COsCfg::GetEnvList() { return environ; }

static void PerThreadName(char* a_szName, size_t a_size) {
  snprintf(a_szName, a_size, "VSQ_OSSERVICESARGUMENTS_%x_%x", (unsigned)getpid(), (unsigned)syscall(SYS_gettid));
}

static bool HoldsArguments(const char* a_szText) {
  return a_szText && strstr(a_szText, "<arguments>") && strstr(a_szText, "</arguments>");
}

void COsCfg::OsCfgServicesArgumentsGet(char* a_szBuffer, int a_iSize) {
  if (!a_szBuffer) {
    a_szBuffer = s_szOsServicesArguments;
    a_iSize = sizeof s_szOsServicesArguments;
  }
  if (a_iSize <= 0) return;
  a_szBuffer[0] = 0;
  if (GetEnvBool("VSQ_OSSERVICESARGUMENTSDISABLED", false)) return;
  char name[64];
  PerThreadName(name, sizeof name);
  const char* candidates[] = {getenv(name), getenv("VSQ_OSSERVICESARGUMENTS"),
                              getenv("VSQ_OSSERVICESARGUMENTSUNICODE")};
  for (const char* c : candidates) {
    if (HoldsArguments(c) && strlen(c) < (size_t)a_iSize) {
      memcpy(a_szBuffer, c, strlen(c) + 1);
      return;
    }
  }
}

void COsCfg::OsCfgServicesArgumentsSetAndLock(bool a_blLock) {
  if (!a_blLock) {
    s_argumentsLock.unlock();
    return;
  }
  s_argumentsLock.lock();
  char name[64];
  PerThreadName(name, sizeof name);
  setenv(name, s_szOsServicesArguments, 1);
  setenv("VSQ_OSSERVICESARGUMENTS", s_szOsServicesArguments, 1);
  setenv("VSQ_OSSERVICESARGUMENTSUNICODE", s_szOsServicesArguments, 1);
  OSLOGDBG(OS_LOG_INFO, "VSQ_OSSERVICESARGUMENTS set...<%s>", s_szOsServicesArguments);
}

void COsCfg::OsCfgServicesArgumentsClear() {
  char name[64];
  PerThreadName(name, sizeof name);
  unsetenv(name);
  if (s_blTopMostInvocation) {
    unsetenv("VSQ_OSSERVICESARGUMENTS");
    unsetenv("VSQ_OSSERVICESARGUMENTSUNICODE");
  }
}

void COsCfg::GetModuleName(const void* a_pvAddress, char* a_szBuffer, unsigned long a_u32Size, bool) {
  if (!a_szBuffer || !a_u32Size) return;
  a_szBuffer[0] = 0;
  Dl_info info;
  if (a_pvAddress && dladdr(a_pvAddress, &info) && info.dli_fname) {
    char resolved[4096];
    const char* path = realpath(info.dli_fname, resolved) ? resolved : info.dli_fname;
    COsString::SStrCpy(a_szBuffer, a_u32Size, path);
  }
}

void COsCfg::CreateSecurityAttributes(const char*) {}
void COsCfg::DestroySecurityAttributes() {}
