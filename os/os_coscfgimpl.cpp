// The configuration body: the value table, the caller's own tables, lookups
// by name, and the load.
#include "os/os_coscfgimpl.h"

#include <strings.h>

#include <cstring>

#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"

namespace {

// The address written in hexadecimal right after a tag, or 0 without the tag.
uintptr_t AddressAfter(const char* a_szText, const char* a_szTag) {
  const char* at = strstr(a_szText, a_szTag);
  return at ? COsString::StrToFastHexIntPtr(at + strlen(a_szTag)) : 0;
}

uint32_t CountRows(const OsCfgLookup* a_plookup) {
  uint32_t count = 0;
  while (a_plookup[count].szName) ++count;
  return count;
}

// A table is searched up to its end row (the given id) or a null name,
// whichever comes first: a table whose end row lacks the id still ends.
bool FindRow(const OsCfgLookup* a_plookup, uint32_t a_u32EndId, const char* a_szName, unsigned int* a_pu32Id) {
  if (!a_plookup || !a_szName) return false;
  for (const OsCfgLookup* row = a_plookup; row->szName && row->u32Id != a_u32EndId; ++row) {
    if (strcasecmp(row->szName, a_szName) == 0) {
      *a_pu32Id = row->u32Id;
      return true;
    }
  }
  return false;
}

bool IsCallerCell(unsigned int a_u32Section, unsigned int a_u32Tag) {
  return a_u32Section >= OS_CFG_CALLER_BASE && a_u32Tag >= OS_CFG_CALLER_BASE;
}

bool IsPlatformCell(unsigned int a_u32Section, unsigned int a_u32Tag) {
  return a_u32Section >= 1 && a_u32Section <= OS_CFGSECTION_COUNT && a_u32Tag >= 1 && a_u32Tag <= OS_CFGTAG_COUNT;
}

}  // namespace

COsCfgImpl::COsCfgImpl(const char* a_szUniqueName, EOSCFGENTITY a_eEntity) : m_eoscfgentity(a_eEntity) {
  OsCfgCopyCut(m_szFudge, sizeof m_szFudge, a_szUniqueName);
}

COsCfgImpl::~COsCfgImpl() {
  StopLogDirectoryManager();
  ReleaseReportLibrary();
  FreeEnvList();
  // The run's lock goes with the body: the file is closed and removed.
  OsMemDelete(m_posfileManageLogDirectories);
}


// The caller's cell (section - 1000, tag - 1000) of its data array, or null
// when the caller has no such cell.
static const char** CallerCell(const COsCfgImpl* a_pimpl, unsigned int a_u32Section, unsigned int a_u32Tag) {
  if (!a_pimpl->m_pszCallerData) return nullptr;
  if (a_u32Section - OS_CFG_CALLER_BASE >= a_pimpl->m_u32CallerSectionCount ||
      a_u32Tag - OS_CFG_CALLER_BASE >= a_pimpl->m_u32CallerTagCount)
    return nullptr;
  size_t index = (size_t)(a_u32Section - OS_CFG_CALLER_BASE) * a_pimpl->m_u32CallerTagCount +
                 (a_u32Tag - OS_CFG_CALLER_BASE);
  return &a_pimpl->m_pszCallerData[index];
}

const char* COsCfgImpl::Get(unsigned int a_u32Section, unsigned int a_u32Tag) {
  const char* value = nullptr;
  if (IsCallerCell(a_u32Section, a_u32Tag)) {
    const char** cell = CallerCell(this, a_u32Section, a_u32Tag);
    value = cell ? *cell : nullptr;
  } else if (IsPlatformCell(a_u32Section, a_u32Tag)) {
    value = m_aszValue[a_u32Section][a_u32Tag];
  }
  return value ? value : "";
}

EOSSTS COsCfgImpl::Set(unsigned int a_u32Section, unsigned int a_u32Tag, const char* a_szValue) {
  if (IsCallerCell(a_u32Section, a_u32Tag)) {
    const char** cell = CallerCell(this, a_u32Section, a_u32Tag);
    if (!cell) return OS_STS_BAD_ARGUMENT;
    *cell = a_szValue;
    return OS_STS_SUCCESS;
  }
  if (!IsPlatformCell(a_u32Section, a_u32Tag)) return OS_STS_BAD_ARGUMENT;
  m_aszValue[a_u32Section][a_u32Tag] = a_szValue;
  return OS_STS_SUCCESS;
}

bool COsCfgImpl::FindCallerSection(const char* a_szName, unsigned int* a_pu32Id) const {
  return FindRow(m_poscfglookupCallerSection, OS_CFG_CALLER_BASE, a_szName, a_pu32Id);
}

bool COsCfgImpl::FindCallerTag(const char* a_szName, unsigned int* a_pu32Id) const {
  return FindRow(m_poscfglookupCallerTag, OS_CFG_CALLER_BASE, a_szName, a_pu32Id);
}

bool COsCfgImpl::FindPlatformSection(const char* a_szName, unsigned int* a_pu32Id) {
  return FindRow(s_oscfgsectionlookup, 0, a_szName, a_pu32Id);
}

bool COsCfgImpl::FindPlatformTag(const char* a_szName, unsigned int* a_pu32Id) {
  return FindRow(s_oscfgtaglookup, 0, a_szName, a_pu32Id);
}

// The caller's names shadow the platform's: a caller section called
// dsIdentity with a tag called Debug answers instead of section 1 tag 41.
const char* COsCfgImpl::Get(const char* a_szSection, const char* a_szTag) {
  unsigned int section = 0, tag = 0;
  if (HasCallerData() && FindCallerSection(a_szSection, &section) && FindCallerTag(a_szTag, &tag))
    return Get(section, tag);
  if (FindPlatformSection(a_szSection, &section) && FindPlatformTag(a_szTag, &tag)) return Get(section, tag);
  return "";
}

void COsCfgImpl::SetStartValues(bool a_blForceSetAccess, const char* a_szProgramPath,
                                const OsCfgVersion* a_pversion) {
  m_blForceSetAccess = a_blForceSetAccess;
  OsCfgCopyCut(m_szApplication, sizeof m_szApplication, a_szProgramPath);
  if (a_pversion) m_oscfgversion = *a_pversion;
}

// The caller hands its tables over as addresses inside the arguments text.
// All three must be there, and both tables must have rows; otherwise the
// caller's sections do not exist.
void COsCfgImpl::ReadCallerTables(const char* a_szArguments) {
  if (!a_szArguments || !a_szArguments[0]) return;
  uintptr_t sections = AddressAfter(a_szArguments, "<cfgsectionptr>");
  uintptr_t tags = AddressAfter(a_szArguments, "<cfgtagptr>");
  uintptr_t data = AddressAfter(a_szArguments, "<cfgdataptr>");
  if (!sections || !tags || !data) return;
  m_poscfglookupCallerSection = reinterpret_cast<const OsCfgLookup*>(sections);
  m_poscfglookupCallerTag = reinterpret_cast<const OsCfgLookup*>(tags);
  m_pszCallerData = reinterpret_cast<const char**>(data);
  uint32_t sectionRows = CountRows(m_poscfglookupCallerSection);
  uint32_t tagRows = CountRows(m_poscfglookupCallerTag);
  if (sectionRows && tagRows) {
    m_u32CallerSectionCount = sectionRows + 1;
    m_u32CallerTagCount = tagRows + 1;
    return;
  }
  m_poscfglookupCallerSection = nullptr;
  m_poscfglookupCallerTag = nullptr;
  m_pszCallerData = nullptr;
  m_u32CallerSectionCount = 0;
  m_u32CallerTagCount = 0;
}

void COsCfgImpl::WriteDebugDefaults() {
  // Under a debugger the monitors and the user interface would wait longer;
  // this platform never reports one.
  const char* wait = COsCfg::IsDebugging() ? "99999" : nullptr;
  OsCfgCopyCut(m_szLogDebug, sizeof m_szLogDebug, "0");
  m_szLogFilter[0] = 0;
  OsCfgCopyCut(m_szDebugDisplayLength, sizeof m_szDebugDisplayLength, "512");
  OsCfgCopyCut(m_szForceSocketMonitorTimeout, sizeof m_szForceSocketMonitorTimeout, wait ? wait : "10");
  OsCfgCopyCut(m_szForceUsbMonitorTimeout, sizeof m_szForceUsbMonitorTimeout, wait ? wait : "10");
  OsCfgCopyCut(m_szUiTimeout, sizeof m_szUiTimeout, wait ? wait : "0");
}
