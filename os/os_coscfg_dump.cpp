// The configuration dump: a text report of the environment, the system
// information, every platform and caller value, and the body's directories
// and brand texts.  Secret values never reach it.
#include <strings.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

extern char** environ;

namespace {

const unsigned long kLineSize = 1024;

void Append(std::string* a_ptext, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
void Append(std::string* a_ptext, const char* a_szFormat, ...) {
  char line[kLineSize];
  va_list args;
  va_start(args, a_szFormat);
  vsnprintf(line, sizeof line, a_szFormat, args);
  va_end(args);
  *a_ptext += line;
}

// The words of a name: split at anything that is not a letter or digit and
// where a lower-case letter meets an upper-case one (DevicePin: Device, Pin).
bool HasWord(const char* a_szName, const char* a_szWord) {
  std::string word;
  auto matches = [&]() { return strcasecmp(word.c_str(), a_szWord) == 0; };
  for (const char* p = a_szName; *p; ++p) {
    bool boundary = !isalnum((unsigned char)*p) ||
                    (p > a_szName && islower((unsigned char)p[-1]) && isupper((unsigned char)*p));
    if (boundary && !word.empty()) {
      if (matches()) return true;
      word.clear();
    }
    if (isalpha((unsigned char)*p)) word += *p;
  }
  return !word.empty() && matches();
}

}  // namespace

// Names that say they hold a secret: passwords, PINs, keys, tokens,
// credentials.  "PIN" counts only as a word of its own, so that PING or
// SHIPPING do not.
bool OsCfgIsSecretName(const char* a_szName) {
  static const char* const kParts[] = {"PASSWORD", "PASSWD", "PASSPHRASE", "SECRET", "KEY", "TOKEN", "CREDENTIAL",
                                       "PRIVATE"};
  if (!a_szName) return false;
  std::string upper = a_szName;
  for (char& c : upper) c = (char)toupper((unsigned char)c);
  for (const char* part : kParts)
    if (upper.find(part) != std::string::npos) return true;
  return HasWord(a_szName, "PIN");
}

namespace {

const char* Shown(const char* a_szName, const char* a_szValue) {
  if (!a_szValue) a_szValue = "";
  if (!OsCfgIsSecretName(a_szName)) return a_szValue;
  return a_szValue[0] ? "<set>" : "<empty>";
}

// A key line of const.ini shows its key and, for a secret, no value.
std::string ShownIniLine(const char* a_szLine) {
  const char* equals = strchr(a_szLine, '=');
  if (!equals || a_szLine[0] == ';' || a_szLine[0] == '[') return a_szLine;
  std::string key(a_szLine, equals - a_szLine);
  return key + "=" + Shown(key.c_str(), equals + 1);
}

void Environment(COsCfgImpl* a_pbody, std::string* a_ptext) {
  *a_ptext += "\r\n*** Environmentals ***************************************\r\n\r\n";
  const OsCfgEnv* list = a_pbody->GetEnvList();
  if (list) {
    for (const OsCfgEnv* e = list; e->szName; ++e) Append(a_ptext, "%s=%s\r\n", e->szName, Shown(e->szName, e->szValue));
    return;
  }
  // Without tracked memory there is no copy: the environment is read as it is.
  for (char** variable = environ; variable && *variable; ++variable) {
    std::string entry = *variable;
    size_t equals = entry.find('=');
    std::string name = entry.substr(0, equals);
    const char* value = equals == std::string::npos ? "" : *variable + equals + 1;
    Append(a_ptext, "%s=%s\r\n", name.c_str(), Shown(name.c_str(), value));
  }
}

void InfoLine(std::string* a_ptext, const char* a_szName, const std::string& a_value) {
  std::string name = a_szName;
  if (name.size() < 38) name.append(38 - name.size(), '.');
  Append(a_ptext, "%s%s\r\n", name.c_str(), a_value.c_str());
}

#define INFO_TEXT(item) InfoLine(a_ptext, #item, COsCfg::InfoGetString(item, 0, true))
#define INFO_U64(item) InfoLine(a_ptext, #item, std::to_string(COsCfg::InfoGetLongLong(item, 0, true)))
#define INFO_INT(item) InfoLine(a_ptext, #item, std::to_string(COsCfg::InfoGetLong(item, 0, true)))
#define INFO_BOOL(item) InfoLine(a_ptext, #item, COsCfg::InfoGetBool(item, 0, true) ? "1" : "0")

void SystemInformation(std::string* a_ptext) {
  *a_ptext += "\r\n*** CFG Info *********************************************\r\n\r\n";
  INFO_TEXT(OS_CFGINFO_OS_BUILDSTRING);
  INFO_TEXT(OS_CFGINFO_OS_NAMESTRING);
  INFO_TEXT(OS_CFGINFO_OS_NAMERAWSTRING);
  INFO_TEXT(OS_CFGINFO_OS_VERSIONSTRING);
  INFO_TEXT(OS_CFGINFO_OS_KERNELVERSIONSTRING);
  INFO_TEXT(OS_CFGINFO_OS_USERNAME);
  INFO_U64(OS_CFGINFO_MEM_TOTALPHYSICAL);
  INFO_U64(OS_CFGINFO_MEM_AVAILABLEPHYSICAL);
  INFO_U64(OS_CFGINFO_MEM_TOTALVIRTUAL);
  INFO_U64(OS_CFGINFO_MEM_AVAILABLEVIRTUAL);
  INFO_U64(OS_CFGINFO_MEM_TOTALPAGEFILE);
  INFO_U64(OS_CFGINFO_MEM_AVAILABLEPAGEFILE);
  INFO_U64(OS_CFGINFO_MEM_LOAD);
  INFO_INT(OS_CFGINFO_CPU_CACHESIZE);
  INFO_INT(OS_CFGINFO_CPU_FAMILY);
  INFO_BOOL(OS_CFGINFO_CPU_IS_3DNOW);
  INFO_BOOL(OS_CFGINFO_CPU_IS_FPU);
  INFO_BOOL(OS_CFGINFO_CPU_IS_HYPERTHREADING);
  INFO_BOOL(OS_CFGINFO_CPU_IS_MMX);
  INFO_BOOL(OS_CFGINFO_CPU_IS_POPCNT);
  INFO_BOOL(OS_CFGINFO_CPU_IS_SSE);
  INFO_BOOL(OS_CFGINFO_CPU_IS_SSE2);
  INFO_BOOL(OS_CFGINFO_CPU_IS_SSE3);
  INFO_BOOL(OS_CFGINFO_CPU_IS_SSE41);
  INFO_BOOL(OS_CFGINFO_CPU_IS_SSE42);
  INFO_BOOL(OS_CFGINFO_CPU_IS_SSE4A);
  INFO_INT(OS_CFGINFO_CPU_LEVEL);
  INFO_INT(OS_CFGINFO_CPU_MACHINEBITS);
  INFO_INT(OS_CFGINFO_CPU_MHZ);
  INFO_INT(OS_CFGINFO_CPU_MODEL);
  INFO_TEXT(OS_CFGINFO_CPU_MODELSTRING);
  INFO_INT(OS_CFGINFO_CPU_PROCESSBITS);
  INFO_INT(OS_CFGINFO_CPU_STEPPING);
  INFO_INT(OS_CFGINFO_CPU_TOTAL);
  INFO_TEXT(OS_CFGINFO_CPU_VENDORSTRING);
  INFO_TEXT(OS_CFGINFO_CPU_HYPERVENDORSTRING);
}

void ValueLine(std::string* a_ptext, const char* a_szName, const char* a_szValue) {
  Append(a_ptext, "%-48.47s <%s>\r\n", a_szName, Shown(a_szName, a_szValue));
}

const char* TagName(unsigned int a_u32Tag, char* a_szUnnamed) {
  for (const OsCfgLookup* row = s_oscfgtaglookup; row->szName; ++row)
    if (row->u32Id == a_u32Tag) return row->szName;
  snprintf(a_szUnnamed, 16, "0x%06x", a_u32Tag);
  return a_szUnnamed;
}

void PlatformValues(COsCfgImpl* a_pbody, std::string* a_ptext) {
  *a_ptext += "\r\n*** OS Library Items *************************************\r\n";
  *a_ptext += "\r\nOS_CFGSECTION_MAIN\r\n";
  char unnamed[16], name[64];
  for (unsigned int tag = 1; tag <= 299; ++tag)
    ValueLine(a_ptext, TagName(tag, unnamed), a_pbody->Get(OS_CFGSECTION_MAIN, tag));
  *a_ptext += "\r\nOS_CFGSECTION_SUPPORTEDSIZES\r\n";
  for (unsigned int n = 0; n <= 50; ++n) {
    snprintf(name, sizeof name, "N%02u", n);
    ValueLine(a_ptext, name, a_pbody->Get(OS_CFGSECTION_SUPPORTEDSIZES, OS_CFGTAG_N0 + n));
  }
  *a_ptext += "\r\nOS_CFGSECTION_VSQ_ALL\r\n";
  for (unsigned int k = 0; k <= 20; ++k) {
    snprintf(name, sizeof name, "OS_CFGTAG_JPEGQUANTIZATION_Y_%02u", 5 * k);
    ValueLine(a_ptext, name, a_pbody->Get(OS_CFGSECTION_VSQ_ALL, OS_CFGTAG_JPEGQUANTIZATION_Y_00 + 2 * k));
    snprintf(name, sizeof name, "OS_CFGTAG_JPEGQUANTIZATION_CBCR_%02u", 5 * k);
    ValueLine(a_ptext, name, a_pbody->Get(OS_CFGSECTION_VSQ_ALL, OS_CFGTAG_JPEGQUANTIZATION_CBCR_00 + 2 * k));
  }
}

const char* CallerName(const OsCfgLookup* a_ptable, unsigned int a_u32Id) {
  for (const OsCfgLookup* row = a_ptable; row && row->szName && row->u32Id != OS_CFG_CALLER_BASE; ++row)
    if (row->u32Id == a_u32Id) return row->szName;
  return nullptr;
}

void CallerValues(COsCfgImpl* a_pbody, std::string* a_ptext) {
  if (!a_pbody->HasCallerData()) {
    *a_ptext += "\r\n*** There are no local items ************************\r\n";
    return;
  }
  *a_ptext += "\r\n*** Local Items *************************************\r\n";
  for (unsigned int s = 1; s < a_pbody->m_u32CallerSectionCount; ++s) {
    unsigned int section = OS_CFG_CALLER_BASE + s;
    const char* sectionName = CallerName(a_pbody->m_poscfglookupCallerSection, section);
    if (sectionName)
      Append(a_ptext, "\r\n[%s]\r\n", sectionName);
    else
      Append(a_ptext, "\r\n[0x%06x]\r\n", s);
    for (unsigned int t = 1; t < a_pbody->m_u32CallerTagCount; ++t) {
      unsigned int tag = OS_CFG_CALLER_BASE + t;
      const char* tagName = CallerName(a_pbody->m_poscfglookupCallerTag, tag);
      char unnamed[16];
      if (!tagName) {
        snprintf(unnamed, sizeof unnamed, "0x%06x", t);
        tagName = unnamed;
      }
      ValueLine(a_ptext, tagName, a_pbody->Get(section, tag));
    }
  }
}

#define FIELD(field) Append(a_ptext, "%-36s= <%s>\r\n", #field, a_pbody->field)
#define GROUP_END() *a_ptext += "---\r\n"

void Directories(COsCfgImpl* a_pbody, std::string* a_ptext) {
  *a_ptext += "\r\n*** Directories *************************************\r\n\r\n---\r\n";
  FIELD(m_szSystemDirectory);
  FIELD(m_szHomeDirectory);
  FIELD(m_szLibraryPath);
  GROUP_END();
  FIELD(m_szLegacyRootWriteableDirectory);
  FIELD(m_szLegacyRootCommonDirectory);
  FIELD(m_szLegacyUserRootDirectory);
  FIELD(m_szLegacyCommonDirectory);
  FIELD(m_szLegacyDeviceDirectory);
  FIELD(m_szLegacyUserDirectory);
  GROUP_END();
  FIELD(m_szSharedRootWriteableDirectory);
  FIELD(m_szSharedRootCommonDirectory);
  FIELD(m_szSharedUserRootDirectory);
  FIELD(m_szSharedCommonDirectory);
  FIELD(m_szSharedDeviceDirectory);
  FIELD(m_szSharedUserDirectory);
  GROUP_END();
  FIELD(m_szRootWriteableDirectory);
  FIELD(m_szRootCommonDirectory);
  FIELD(m_szUserRootDirectory);
  FIELD(m_szCommonDirectory);
  FIELD(m_szUserDirectory);
  FIELD(m_szDriverDirectory);
  FIELD(m_szLogDirectory);
  FIELD(m_szFwDirectory);
  FIELD(m_szZibroDirectory);
  FIELD(m_szUiDirectory);
  FIELD(m_szTmpDirectory);
  GROUP_END();
  FIELD(m_szSimulatorFilename);
  GROUP_END();
  FIELD(m_szConfigFilenameConstIni);
  FIELD(m_szConfigFilename);
  FIELD(m_szSharedConfigFilenameConstIni);
  FIELD(m_szSharedConfigFilename);
  FIELD(m_szLogFilename);
  FIELD(m_szGuiFilename);
  GROUP_END();
  FIELD(m_szDesktopDirectory);
  FIELD(m_szSharedDesktopDirectory);
  FIELD(m_szMultimediaDirectory);
  FIELD(m_szVirtualizedDirectory);
  GROUP_END();
  FIELD(m_szApplication);
  GROUP_END();
  FIELD(m_szFudge);
  FIELD(m_szRootDirectory);
  FIELD(m_szModelDirectory);
  FIELD(m_szModelDirectoryReal);
  FIELD(m_szProgramFileName);
  Append(a_ptext, "%-36s= <%s>\r\n", "m_szLibraryName", a_pbody->m_szLibraryName ? a_pbody->m_szLibraryName : "");
  FIELD(m_szLogTimeStamp);
  GROUP_END();
  FIELD(m_szTmp);
  // The const.ini text: its first line, a secret's value not shown.
  Append(a_ptext, "%-36s= <%s>\r\n", "m_szFileData", ShownIniLine(a_pbody->m_szFileData).c_str());
  FIELD(m_szUnitsBehavior);
  GROUP_END();
  FIELD(m_szLogDebug);
  FIELD(m_szLogFilter);
  FIELD(m_szDebugDisplayLength);
  FIELD(m_szForceSocketMonitorTimeout);
  FIELD(m_szForceUsbMonitorTimeout);
  FIELD(m_szUiTimeout);
  GROUP_END();
  FIELD(m_szCompanyName);
  FIELD(m_szCompanyNameShort);
  FIELD(m_szCopyright);
  FIELD(m_szProductFamily);
  FIELD(m_szProductName);
  FIELD(m_szServiceName);
  GROUP_END();
}

// False when the name does not fit: a cut name would put the dump elsewhere.
bool DumpFileName(COsCfgImpl* a_pbody, const char* a_szFolder, char* a_szFile) {
  char special[1024];
  if (COsCfg::GetEnv("VSQ_OSCFGDIR", nullptr, sizeof special, special) == OS_STS_SUCCESS && special[0]) {
    char stamp[32];
    OsTimeRecord now;
    unsigned long extra = 0;
    COsTime::GetSystemTime(&now, &extra);
    COsTime::GetStringTimeEx(&now, extra, stamp, (int)sizeof stamp);
    stamp[17] = 0;
    return COsString::SStrPrintf(a_szFile, OS_PATH_SIZE, "%s/vsqoscfg_%s.txt", special, stamp) >= 0;
  }
  char name[OS_PATH_SIZE];
  EOSCFGENTITY entity = a_pbody->m_eoscfgentity;
  if (entity == OS_CFG_ENTITY_UTILITY || entity == OS_CFG_ENTITY_APPUTILITY)
    COsString::SStrPrintf(name, sizeof name, "vsqoscfg_%s.txt",
                          a_pbody->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
  else
    COsString::SStrCpy(name, sizeof name, "vsqoscfg.txt");
  return OsFilePathJoin(a_szFile, OS_PATH_SIZE, a_szFolder, name);
}

}  // namespace

EOSSTS COsCfgImpl::Dump(const char* a_szFolder) {
  char folder[OS_PATH_SIZE];
  COsFile::PathSet(folder, sizeof folder, a_szFolder ? a_szFolder : Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
  EOSSTS created = COsFile::Create(folder);
  if (created != OS_STS_SUCCESS && created != OS_STS_ALREADY_EXISTS) {
    OSLOG(OS_LOG_ERROR, "Error creating...<%s>", folder);
    return OS_STS_IO_ERROR;
  }
  char file[OS_PATH_SIZE];
  if (!DumpFileName(this, folder, file)) {
    OSLOG(OS_LOG_ERROR, "Error creating, the dump's path does not fit...<%s>", folder);
    return OS_STS_IO_ERROR;
  }

  std::string text;
  Environment(this, &text);
  SystemInformation(&text);
  PlatformValues(this, &text);
  CallerValues(this, &text);
  Directories(this, &text);

  // Written whole: a reader never sees half a dump.
  oscfgfiles::WriteResult result = oscfgfiles::WriteWholeFile(file, text, 0644);
  if (result != oscfgfiles::kWritten) {
    OSLOG(OS_LOG_ERROR, "Error creating...<%s>", file);
    return OS_STS_IO_ERROR;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsCfg::Dump(const char* a_szFolder) {
  if (!m_poscfgimpl) {
    OSLOG(OS_LOG_PROGRAM, OSLOGTXT_NULL_IMPL_PTR);
    return OS_STS_FAIL;
  }
  return m_poscfgimpl->Dump(a_szFolder);
}
