// Loading the configuration: system information and brand, the directory
// layout, the coded defaults, const.ini, then the values that exist only at
// run time (log, brand texts, file names, program path).
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

// Builds the configuration values in layers, where a later Set replaces an earlier one. Load runs
// the sequence: system information, brand and directories first, then the coded defaults, then
// LoadFile, which splits const.ini in place and hands each key to the platform or caller section
// it belongs to. After that the helpers publish the directories, brand texts, file names and
// program path held in the object. The store points at texts instead of owning them, so the file
// buffer, the object's members and this static buffer must outlive the values.
char s_szSaneTwainVersion[32];

// The platform section and the caller's section a const.ini section line
// selects (0: none).
struct Selected {
  unsigned int platform = 0;
  unsigned int caller = 0;
};

void SelectSection(COsCfgImpl* a_pbody, char* a_szLine, Selected* a_pselected) {
  char* name = a_szLine + 1;
  if (char* close = strchr(name, ']')) *close = 0;
  *a_pselected = Selected();
  // The same name is looked up in both tables, so one section line can select a platform section,
  // a caller section, both or neither. With neither, the keys below it are dropped by SetKey.
  if (!COsCfgImpl::FindPlatformSection(name, &a_pselected->platform)) a_pselected->platform = 0;
  if (!a_pbody->HasCallerData() || !a_pbody->FindCallerSection(name, &a_pselected->caller))
    a_pselected->caller = 0;
}

// key=value: the key exactly as written before the first '=', the value
// after it without leading blanks and tabs.
void SetKey(COsCfgImpl* a_pbody, char* a_szLine, const Selected& a_selected) {
  // The caller has already checked that the line holds an '='. Overwriting it ends the key in
  // place: "Key= a=b" gives the key "Key" and the value "a=b". A blank before the '=' stays part
  // of the key.
  char* equals = strchr(a_szLine, '=');
  *equals = 0;
  const char* value = equals + 1;
  while (*value == ' ' || *value == '\t') ++value;
  unsigned int tag = 0;
  if (a_selected.platform && COsCfgImpl::FindPlatformTag(a_szLine, &tag)) a_pbody->Set(a_selected.platform, tag, value);
  if (a_selected.caller && a_pbody->FindCallerTag(a_szLine, &tag)) a_pbody->Set(a_selected.caller, tag, value);
}

// The file name given in const.ini (normalised), or the folder with the default name.
void FileText(COsCfgImpl* a_pbody, unsigned int a_u32Tag, const char* a_szDefaultName, char* a_szText) {
  const char* given = a_pbody->Get(OS_CFGSECTION_MAIN, a_u32Tag);
  if (given[0]) {
    char normalised[OS_PATH_SIZE];
    COsFile::PathSet(normalised, sizeof normalised, given);
    OsCfgCopyPath(a_szText, normalised);
    return;
  }
  const char* folder = a_pbody->m_szUserDirectory;
  // Only the utility entity keeps its files in the common directory; an unknown entity is logged
  // and uses the user directory.
  switch (a_pbody->m_eoscfgentity) {
    case OS_CFG_ENTITY_APPLICATION:
    case OS_CFG_ENTITY_DRIVER:
    case OS_CFG_ENTITY_APPUTILITY:
    case OS_CFG_ENTITY_DLL:
      break;
    case OS_CFG_ENTITY_UTILITY:
      folder = a_pbody->m_szCommonDirectory;
      break;
    default:
      OSLOG(OS_LOG_PROGRAM, "Unrecognized entity...%d", (int)a_pbody->m_eoscfgentity);
  }
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, folder);
  COsFile::PathAppend(path, sizeof path, a_szDefaultName);
  OsCfgCopyPath(a_szText, path);
}

void PointDirectoryTags(COsCfgImpl* a_pbody) {
  COsCfgImpl& b = *a_pbody;
  const struct {
    unsigned int tag;
    const char* text;
  } tags[] = {{OS_CFGTAG_LOGDIRECTORY, b.m_szLogDirectory},
              {OS_CFGTAG_HOMEDIRECTORY, b.m_szHomeDirectory},
              {OS_CFGTAG_HOMENAME, b.m_szProgramFileName},
              {OS_CFGTAG_ROOTCOMMONDIRECTORY, b.m_szRootCommonDirectory},
              {OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, b.m_szSharedRootCommonDirectory},
              {OS_CFGTAG_LEGACYROOTCOMMONDIRECTORY, b.m_szLegacyRootCommonDirectory},
              {OS_CFGTAG_COMMONDIRECTORY, b.m_szCommonDirectory},
              {OS_CFGTAG_USERDIRECTORY, b.m_szUserDirectory},
              {OS_CFGTAG_DEVICEDIRECTORYSHARED, b.m_szSharedDeviceDirectory},
              {OS_CFGTAG_LEGACYDEVICEDIRECTORY, b.m_szLegacyDeviceDirectory},
              {OS_CFGTAG_ROOTPATH, b.m_szRootWriteableDirectory},
              {OS_CFGTAG_ROOTPATHSHARED, b.m_szSharedRootWriteableDirectory},
              {OS_CFGTAG_LEGACYROOTPATH, b.m_szLegacyRootWriteableDirectory},
              {OS_CFGTAG_USERROOTDIRECTORY, b.m_szUserRootDirectory},
              {OS_CFGTAG_USERROOTDIRECTORYSHARED, b.m_szSharedUserRootDirectory},
              {OS_CFGTAG_LEGACYUSERROOTDIRECTORY, b.m_szLegacyUserRootDirectory},
              {OS_CFGTAG_USERSDIRECTORY, b.m_szUsersDirectory},
              {OS_CFGTAG_MODELDIRECTORY, b.m_szModelDirectory},
              {OS_CFGTAG_MODELDIRECTORYREAL, b.m_szModelDirectoryReal},
              {OS_CFGTAG_MULTIMEDIADIRECTORY, b.m_szMultimediaDirectory},
              {OS_CFGTAG_DRIVERNAME, b.m_szLibraryName},
              {OS_CFGTAG_DRIVERPATH, b.m_szLibraryPath},
              {OS_CFGTAG_SYSTEMDIRECTORY, b.m_szSystemDirectory},
              {OS_CFGTAG_TMPDIRECTORY, b.m_szTmpDirectory},
              {OS_CFGTAG_DESKTOPDIRECTORY, b.m_szDesktopDirectory},
              {OS_CFGTAG_SHAREDDESKTOPDIRECTORY, b.m_szSharedDesktopDirectory},
              {OS_CFGTAG_LOCALLOWDIRECTORY, b.m_szLocalLowDirectory},
              {OS_CFGTAG_LOGINNAME, b.m_szLoginName},
              {OS_CFGTAG_DRIVERDIRECTORY, b.m_szDriverDirectory}};
  // These are set even when empty and after const.ini was read, so the directories worked out at
  // run time win over entries for the same tags in the file.
  for (const auto& t : tags) b.Set(OS_CFGSECTION_MAIN, t.tag, t.text);
}

// Every brand text the record gave replaces the coded default.
void PointBrandTags(COsCfgImpl* a_pbody) {
  COsCfgImpl& b = *a_pbody;
  const struct {
    unsigned int tag;
    const char* text;
  } tags[] = {{OS_CFGTAG_COMPANYNAME, b.m_szCompanyName},       {OS_CFGTAG_COMPANYNAMESHORT, b.m_szCompanyNameShort},
              {OS_CFGTAG_COPYRIGHT, b.m_szCopyright},           {OS_CFGTAG_PRODUCTFAMILY, b.m_szProductFamily},
              {OS_CFGTAG_PRODUCTNAME, b.m_szProductName},       {OS_CFGTAG_URLCOMPANY, b.m_szUrlCompany},
              {OS_CFGTAG_URLSUPPORT, b.m_szUrlSupport},         {OS_CFGTAG_MACMFGIDENTITY, b.m_szMacMfgIdentity},
              {OS_CFGTAG_SERVICENAME, b.m_szServiceName}};
  // An empty text is skipped, which leaves the coded default or the const.ini value in force.
  for (const auto& t : tags)
    if (t.text[0]) b.Set(OS_CFGSECTION_BRAND, t.tag, t.text);
  // The company name also serves as the manufacturer in the main section.
  if (b.m_szCompanyName[0]) b.Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MANUFACTURER, b.m_szCompanyName);
  if (b.m_szUrlSupport[0] && b.m_szUrlSupportModel[0])
    b.Set(OS_CFGSECTION_BRAND, OS_CFGTAG_URLSUPPORTMODEL, b.m_szUrlSupportModel);
}

void ProgramPath(COsCfgImpl* a_pbody) {
  char link[64], target[OS_PATH_SIZE] = "";
  snprintf(link, sizeof link, "/proc/%llu/exe", COsThread::GetProcessId());
  ssize_t n = readlink(link, target, sizeof target - 1);
  // readlink adds no terminator and returns -1 on failure; the size passed to it leaves room for
  // the zero, and a failure gives an empty target.
  target[n > 0 ? n : 0] = 0;
  char* path = a_pbody->m_szApplication;
  // A path already present in the object is kept; the link target only fills an empty one.
  if (!path[0]) OsCfgCopyPath(path, target);
  COsFile::PathNormalize(path, '/');
  const char* forced = a_pbody->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_PROGRAMNAME);
  // A forced name replaces the real path before it is published, so the program checks below also
  // follow the forced name.
  if (forced[0]) {
    OSLOGDBG(OS_LOG_INFO, "Real program is...<%s>", path);
    OsCfgCopyPath(path, forced);
  }
  OSLOGDBG(OS_LOG_INFO, "Program is...<%s>", path);
  a_pbody->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION, path);

  // At most one program flag is set, by the first match. "dbc" and "xsane" must match exactly,
  // "scantwain" in any case, and the bundle name is searched in the whole path because it is a
  // folder and not the last component.
  const char* name = oscfgfiles::LastComponent(path);
  if (strcmp(name, "dbc") == 0)
    a_pbody->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONDBC, "1");
  else if (strcmp(name, "xsane") == 0)
    a_pbody->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONXSANE, "1");
  else if (strcasecmp(name, "scantwain") == 0)
    a_pbody->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONSCANTWAIN, "1");
  else if (strstr(path, "TWAINBridge.app"))
    a_pbody->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATIONTWAINBRIDGE, "1");
}

}  // namespace

void COsCfgImpl::ClearSaneTwainVersion() { memset(s_szSaneTwainVersion, 0, sizeof s_szSaneTwainVersion); }

// Reads the file with one fread, then walks it line by line. The buffer passed in must be at least
// as large as m_szFileData, since that member's size sets the limit, and it must stay unchanged
// while the values are in use.
EOSSTS COsCfgImpl::LoadFile(char* a_szFileData) {
  // A FIFO or a folder at the name is no configuration file, and is never
  // waited on.
  const int fd = OsFileOpenRegular(m_szSharedConfigFilename, O_RDONLY, 0);
  FILE* file = fd >= 0 ? fdopen(fd, "r") : nullptr;
  if (!file) {
    // When fdopen fails the descriptor is still open and has to be closed here; once it succeeds,
    // fclose closes both.
    if (fd >= 0) close(fd);
    return OS_STS_FILE_NOT_FOUND;
  }
  const size_t capacity = sizeof m_szFileData - 1;
  size_t n = fread(a_szFileData, 1, capacity, file);
  fclose(file);
  a_szFileData[n] = 0;
  if (!n) {
    OSLOG(OS_LOG_ERROR, "fread failed...<%s>", m_szSharedConfigFilename);
    return OS_STS_FAIL;
  }
  // Line ends become terminators: the values stay in this buffer and the
  // store points into it.  The text ends at its first NUL (a UTF-16 file or
  // a zero-filled tail), so every line found below ends before the end.
  Selected selected;
  bool anySection = false;
  char* line = a_szFileData;
  char* end = a_szFileData + strlen(a_szFileData);
  while (line < end) {
    char* next = line + strcspn(line, "\r\n");
    // With "a=1\r\nb=2" the '\r' becomes the terminator and the next line starts at the '\n',
    // which gives an empty line that is skipped. On the last line there is nothing to step over,
    // so next equals end and the loop stops.
    if (*next) *next++ = 0;
    // Only a '[' in the first column opens a section, and keys before the first section are
    // ignored.
    if (line[0] == '[') {
      SelectSection(this, line, &selected);
      anySection = true;
    } else if (line[0] && line[0] != ';' && strchr(line, '=') && anySection) {
      SetKey(this, line, selected);
    }
    line = next;
  }
  return OS_STS_SUCCESS;
}

void COsCfgImpl::Load() {
  LoadSystemInfo();
  GetBrand();
  // Failure here returns before ClearValues, so the value store is left as it was.
  if (SetDirectories(nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SetDirectories failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "Setting configuration defaults...");
  ClearValues();
  SetDefaults();
  // The version numbers are taken from the coded defaults before const.ini can change them. If the
  // defaults give 3 and 1 and the file sets the major number to 4, the comparison after LoadFile
  // marks the version as overridden.
  long major = VersionFieldNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MAJORNUM));
  long minor = VersionFieldNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MINORNUM));
  EOSSTS sts = LoadFile(m_szFileData);
  // A missing const.ini is normal and leaves the defaults in place; after other failures loading
  // goes on as well, with a log entry.
  if (sts != OS_STS_SUCCESS && sts != OS_STS_FILE_NOT_FOUND)
    OSLOG(OS_LOG_PROGRAM, "LoadFile failed...");
  else
    OSLOGDBG(OS_LOG_INFO, "Done setting configuration defaults...");
  if (VersionFieldNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MAJORNUM)) != major ||
      VersionFieldNumber(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_VERSION_MINORNUM)) != minor)
    m_blVersionOverridden = true;
  // The desktop directory is the one directory taken back from the store into the members. This
  // has to happen before PointDirectoryTags, which would otherwise replace a const.ini value with
  // the old member text. The local copy keeps the source apart from the members being written.
  const char* desktop = Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DESKTOPDIRECTORY);
  if (desktop[0]) {
    char given[OS_PATH_SIZE];
    OsCfgCopyPath(given, desktop);
    OsCfgCopyPath(m_szDesktopDirectory, given);
    OsCfgCopyPath(m_szSharedDesktopDirectory, given);
  }
  PointDirectoryTags(this);

  if (g_poslog) {
    // Base 0 accepts decimal, 0x and octal forms. The level is combined with the bits already
    // active, so const.ini can add debug output but not switch it off: 0x1 with 0x4 active gives
    // 0x5.
    int level = (int)strtol(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUG), COsCfg::GetThrowAwayPointer(), 0);
    g_poslog->Setup(m_szLogFilename, level | g_poslog->GetDebugLevel(), Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DEBUGFILTER),
                    nullptr);
  }
  PointBrandTags(this);
  Set(OS_CFGSECTION_MAIN, OS_CFGTAG_VSQ_LOG, m_szLogFilename);
  // Only a driver gets this default, and a path already configured is kept.
  if (m_eoscfgentity == OS_CFG_ENTITY_DRIVER && !Get(OS_CFGSECTION_MAIN, OS_CFGTAG_ZIBRO_LOGPATH)[0])
    Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ZIBRO_LOGPATH, m_szZibroDirectory);

  FileText(this, OS_CFGTAG_SETUP001_INI, "setup001.ini", m_szGuiFilename);
  Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SETUP001_INI, m_szGuiFilename);
  FileText(this, OS_CFGTAG_RAMSCAN_TXT, "ramscan.txt", m_szSimulatorFilename);
  // A simulator file that is not found is looked for in the home directory instead; that second
  // path is stored without a check.
  if (!COsFile::Exists(m_szSimulatorFilename)) {
    char path[OS_PATH_SIZE];
    COsFile::PathSet(path, sizeof path, m_szHomeDirectory);
    COsFile::PathAppend(path, sizeof path, "ramscan.txt");
    OsCfgCopyPath(m_szSimulatorFilename, path);
  }
  Set(OS_CFGSECTION_MAIN, OS_CFGTAG_RAMSCAN_TXT, m_szSimulatorFilename);
  Set(OS_CFGSECTION_MAIN, OS_CFGTAG_OSNAME, SystemOsName());
  Set(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI, m_szConfigFilename);
  Set(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI_SHARED, m_szSharedConfigFilename);

  // Missing, zero or non-numeric text all convert to 0 and let the environment supply the version;
  // a nonzero number from the configuration wins.
  if (strtol(Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION), COsCfg::GetThrowAwayPointer(), 0) == 0) {
    // GetEnv leaves a cut value in the buffer when the text needs more than 31 characters, so on
    // failure the zero version is written over it.
    if (COsCfg::GetEnv("SANETWAIN_VERSION", "00000000", sizeof s_szSaneTwainVersion, s_szSaneTwainVersion) !=
        OS_STS_SUCCESS)
      COsString::SStrCpy(s_szSaneTwainVersion, sizeof s_szSaneTwainVersion, "00000000");
    Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION, s_szSaneTwainVersion);
  }
  ProgramPath(this);
  // This comes last, when the directories and log settings are in place, and only for the topmost
  // invocation.
  if (s_blTopMostInvocation) StartLogDirectoryManager();
}
