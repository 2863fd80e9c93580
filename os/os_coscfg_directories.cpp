// The directory layout: where the installation lives, where writable data,
// per-model and per-process folders, log folders and configuration files
// go.  The full form fills the body's texts and tags and creates the
// folders; the query form tells the services start the log root and the
// model before any configuration exists.
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coscfgimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

namespace {


// What the common start of the set-up works out.
struct Layout {
  char module[OS_PATH_SIZE] = "";      // M
  char moduleDir[OS_PATH_SIZE] = "";   // MD
  char moduleName[OS_PATH_SIZE] = "";  // MN, lower case
  char overrideRoot[OS_PATH_SIZE] = "";  // R
  char writable[OS_PATH_SIZE] = "";
  bool perUser = false;                // the writable folder came from VSQ_SHGETFOLDERPATH
  bool relocationTooLong = false;      // VSQ_SHGETFOLDERPATH is set but does not fit
  char model[OS_PATH_SIZE] = "";       // D
  char base[OS_PATH_SIZE] = "";        // B
  char root[OS_PATH_SIZE] = "";        // W
};

// The normalised root of the last override file read.
char s_szOverrideRoot[OS_PATH_SIZE];

// The file layer tells whether a name exists, not what it is.
bool IsFolder(const char* a_szPath) {
  struct stat st;
  return stat(a_szPath, &st) == 0 && S_ISDIR(st.st_mode);
}

void Lower(char* a_szText) {
  for (char* p = a_szText; *p; ++p) *p = (char)tolower((unsigned char)*p);
}

// out = base, then each component appended.  A path that does not fit is
// logged: the file or folder it names will not be made.
void Join(char* a_szOut, const char* a_szBase, std::initializer_list<const char*> a_components) {
  char path[OS_PATH_SIZE], longer[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, a_szBase);
  for (const char* component : a_components) {
    if (!OsFilePathJoin(longer, sizeof longer, path, component)) {
      OSLOG(OS_LOG_ERROR, "path does not fit...<%s> <%s>", path, component);
      continue;
    }
    COsString::SStrCpy(path, sizeof path, longer);
  }
  COsString::SStrPrintf(a_szOut, OS_PATH_SIZE, "%s", path);
}

// The folder part of a path: up to its last '/'.
void FolderOf(char* a_szOut, const char* a_szPath) {
  OsCfgCopyPath(a_szOut, a_szPath);
  if (!oscfgfiles::CutLastComponent(a_szOut)) a_szOut[0] = 0;
}

void ModuleInputs(const char* a_szGiven, Layout* a_playout) {
  if (a_szGiven && a_szGiven[0])
    OsCfgCopyPath(a_playout->module, a_szGiven);
  else
    COsCfg::GetModuleName(reinterpret_cast<const void*>(g_oscfglocatorfunction), a_playout->module,
                          sizeof a_playout->module);
  FolderOf(a_playout->moduleDir, a_playout->module);
  OsCfgCopyPath(a_playout->moduleName, oscfgfiles::LastComponent(a_playout->module));
  Lower(a_playout->moduleName);
}

// The module's override file: /a/b/libx.so has /a/b/libx_override.ini.
void OverrideFileOf(const char* a_szModule, char* a_szFile) {
  char path[OS_PATH_SIZE];
  OsCfgCopyPath(path, a_szModule);
  char* dot = strrchr(path, '.');
  if (dot && dot > strrchr(path, '/')) *dot = 0;
  COsString::SStrPrintf(a_szFile, OS_PATH_SIZE, "%s_override.ini", path);
}

bool ReadOverrideKey(const char* a_szFile, const char* a_szKey, char* a_szValue) {
  return COsCfgProfileCache::Get(a_szFile, "main", a_szKey, a_szValue, OS_PATH_SIZE, true) == OS_STS_SUCCESS &&
         a_szValue[0];
}

// The override root R and the writable folder.  A root found in the
// module's override file is handed on in VSQ_OVERRIDEINI as the name of
// that file, which is what every reader of the variable expects, so that a
// child process or another module keeps the override.
void FindOverride(COsCfgImpl* a_pbody, bool a_blPublish, Layout* a_playout) {
  char overrideFile[OS_PATH_SIZE], value[OS_PATH_SIZE];
  OverrideFileOf(a_playout->module, overrideFile);
  const bool hasOverrideFile = COsFile::Exists(overrideFile);
  if (hasOverrideFile && ReadOverrideKey(overrideFile, "root", value)) {
    COsFile::PathSet(s_szOverrideRoot, sizeof s_szOverrideRoot, value);
    OsCfgCopyPath(a_playout->overrideRoot, s_szOverrideRoot);
    if (a_blPublish) {
      char published[OS_PATH_SIZE];
      COsFile::PathSet(published, sizeof published, overrideFile);
      COsCfg::SetEnv("VSQ_OVERRIDEINI", published);
    }
  } else {
    COsCfg::GetEnv("VSQ_OVERRIDEINI", nullptr, sizeof a_pbody->m_szTmp, a_pbody->m_szTmp);
    if (a_pbody->m_szTmp[0] && ReadOverrideKey(a_pbody->m_szTmp, "root", value)) {
      COsFile::PathNormalize(value, '/');
      OsCfgCopyPath(a_playout->overrideRoot, value);
    }
  }
  if (!a_playout->overrideRoot[0] && hasOverrideFile && ReadOverrideKey(overrideFile, "writeable", value))
    OsCfgCopyPath(a_playout->writable, value);
  if (!a_playout->overrideRoot[0] && !a_playout->writable[0]) {
    if (COsCfg::GetEnv("VSQ_SHGETFOLDERPATH", nullptr, OS_PATH_SIZE, a_playout->writable) != OS_STS_SUCCESS) {
      a_playout->writable[0] = 0;
      a_playout->relocationTooLong = true;
    }
    a_playout->perUser = a_playout->writable[0] != 0;
  }
}

// A root that moves the layout must be usable: one that does not exist or
// does not fit would otherwise leave the layout under the system's /var
// without a word.
bool RelocationUsable(const Layout& a_layout) {
  if (a_layout.relocationTooLong) {
    OSLOG(OS_LOG_ERROR, "relocation root does not fit...<VSQ_SHGETFOLDERPATH>");
    return false;
  }
  const char* root = a_layout.overrideRoot[0] ? a_layout.overrideRoot : a_layout.writable;
  if (root[0] && !IsFolder(root)) {
    OSLOG(OS_LOG_ERROR, "relocation root does not exist...<%s>", root);
    return false;
  }
  return true;
}

// The writable root W: the override root, or an existing writable folder,
// or the system's root; then var and the company folder.  A process that
// inherited a root from its parent keeps to the override root, and to a
// relocated tree (VSQ_SHGETFOLDERPATH): a relocated installation never
// writes under the system's /var.
EOSSTS WritableRoot(const char* a_szCompanyFolder, Layout* a_playout) {
  if (!RelocationUsable(*a_playout)) return OS_STS_FAIL;
  char* root = a_playout->root;
  root[0] = 0;
  const bool relocatedExists = a_playout->writable[0] && IsFolder(a_playout->writable);
  if (s_szWriteableRootPath[0] && !(a_playout->perUser && relocatedExists))
    COsFile::PathAppend(root, OS_PATH_SIZE, a_playout->overrideRoot);
  else if (a_playout->overrideRoot[0])
    OsCfgCopyPath(root, a_playout->overrideRoot);
  else if (relocatedExists)
    OsCfgCopyPath(root, a_playout->writable);
  else
    COsFile::PathAppend(root, OS_PATH_SIZE, a_playout->overrideRoot);
  if (strlen(root) + strlen("/var/") + strlen(a_szCompanyFolder) >= OS_PATH_SIZE) {
    OSLOG(OS_LOG_ERROR, "relocation root does not fit...<%s>", root);
    return OS_STS_FAIL;
  }
  COsFile::PathAppend(root, OS_PATH_SIZE, "var");
  COsFile::PathAppend(root, OS_PATH_SIZE, a_szCompanyFolder);
  return OS_STS_SUCCESS;
}

// The query form's model and company: the module's folder, without a "lib"
// folder, is the model, and the folder above it the company.
EOSSTS QueryModelAndCompany(Layout* a_playout, char* a_szCompany, bool* a_pblInLib) {
  char path[OS_PATH_SIZE];
  OsCfgCopyPath(path, a_playout->moduleDir);
  size_t length = strlen(path);
  if (length && path[length - 1] == '/') path[length - 1] = 0;
  char* slash = strrchr(path, '/');
  if (!slash || slash == path) {
    OSLOG(OS_LOG_PROGRAM, "slash not found...<%s>", path);
    return OS_STS_FAIL;
  }
  *a_pblInLib = strcasecmp(slash + 1, "lib") == 0;
  if (*a_pblInLib) *slash = 0;
  OsCfgCopyPath(a_playout->model, oscfgfiles::LastComponent(path));
  oscfgfiles::CutLastComponent(path);
  slash = strrchr(path, '/');
  if (!slash || !slash[1]) {
    OSLOG(OS_LOG_PROGRAM, "slash not found...<%s>", path);
    return OS_STS_FAIL;
  }
  OsCfgCopyPath(a_szCompany, slash + 1);
  return OS_STS_SUCCESS;
}

bool IsAppEntity(EOSCFGENTITY a_e) {
  return a_e == OS_CFG_ENTITY_APPLICATION || a_e == OS_CFG_ENTITY_DRIVER || a_e == OS_CFG_ENTITY_DLL;
}
bool IsUtilityEntity(EOSCFGENTITY a_e) { return a_e == OS_CFG_ENTITY_UTILITY || a_e == OS_CFG_ENTITY_APPUTILITY; }

// D for the full form, by entity.
EOSSTS FullModel(COsCfgImpl* a_pbody, const char* a_szLogFile, Layout* a_playout) {
  EOSCFGENTITY entity = a_pbody->m_eoscfgentity;
  if (entity == OS_CFG_ENTITY_APPLICATION || entity == OS_CFG_ENTITY_DLL) {
    OsCfgCopyPath(a_playout->model, a_pbody->m_szFudge);
    return OS_STS_SUCCESS;
  }
  if (entity == OS_CFG_ENTITY_DRIVER) {
    const char* last = oscfgfiles::LastComponent(a_playout->moduleDir);
    if (!strchr(a_playout->moduleDir, '/') || !last[0]) {
      OSLOG(OS_LOG_PROGRAM, "OsFilePathSplit failed...<%s>", a_playout->moduleDir);
      return OS_STS_FAIL;
    }
    OsCfgCopyPath(a_playout->model, last);
    return OS_STS_SUCCESS;
  }
  if (IsUtilityEntity(entity)) {
    // <log root>/<model>/rozu/log/<name>/<name>_<model>.log
    char path[OS_PATH_SIZE];
    OsCfgCopyPath(path, a_szLogFile);
    for (int cut = 0; cut < 4; ++cut) {
      if (!oscfgfiles::CutLastComponent(path)) {
        OSLOG(OS_LOG_PROGRAM, "slash not found...<%s>", a_szLogFile);
        return OS_STS_FAIL;
      }
    }
    OsCfgCopyPath(a_playout->model, oscfgfiles::LastComponent(path));
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_PROGRAM, "Unsupported m_eoscfgentity...%d", (int)entity);
  return OS_STS_FAIL;
}

// The unique name up to its first "_": a utility's folder is shared by its variants.
void UniqueNameCut(const char* a_szUniqueName, char* a_szOut) {
  OsCfgCopyPath(a_szOut, a_szUniqueName);
  if (char* underscore = strchr(a_szOut, '_')) *underscore = 0;
}

void Desktop(COsCfgImpl* a_pbody) {
  a_pbody->m_szDesktopDirectory[0] = a_pbody->m_szSharedDesktopDirectory[0] = 0;
  char line[OS_PATH_SIZE] = "";
  const char* const argv[] = {"/usr/bin/xdg-user-dir", "DESKTOP", nullptr};
  if (COsFile::Exists(argv[0]) && oscfgfiles::FirstLineOfProgram(argv, line, sizeof line)) {
    if (COsFile::PathAbsolute(a_pbody->m_szSharedDesktopDirectory, OS_PATH_SIZE, line) != OS_STS_SUCCESS)
      OsCfgCopyPath(a_pbody->m_szSharedDesktopDirectory, line);
    OsCfgCopyPath(a_pbody->m_szDesktopDirectory, a_pbody->m_szSharedDesktopDirectory);
    return;
  }
  char home[OS_PATH_SIZE] = "";
  if (COsCfg::GetEnv("HOME", nullptr, sizeof home, home) != OS_STS_SUCCESS || !home[0])
    if (COsFile::PathAbsolute(home, sizeof home, "~") != OS_STS_SUCCESS) home[0] = 0;
  Join(a_pbody->m_szDesktopDirectory, home, {"Desktop"});
  OsCfgCopyPath(a_pbody->m_szSharedDesktopDirectory, a_pbody->m_szDesktopDirectory);
}

void ConstIniPaths(COsCfgImpl* a_pbody) {
  const char* unique = a_pbody->m_szFudge;
  char own[OS_PATH_SIZE], shared[OS_PATH_SIZE], preferredName[OS_PATH_SIZE];
  COsString::SStrPrintf(preferredName, sizeof preferredName, "%s.ini", unique);
  if (IsAppEntity(a_pbody->m_eoscfgentity)) {
    OsCfgCopyPath(own, a_pbody->m_szUserDirectory);
    OsCfgCopyPath(shared, a_pbody->m_szSharedUserDirectory);
    if (strcmp(unique, "vsq") == 0) COsString::SStrCpy(preferredName, sizeof preferredName, "const.ini");
  } else if (IsUtilityEntity(a_pbody->m_eoscfgentity)) {
    OsCfgCopyPath(own, a_pbody->m_szCommonDirectory);
    OsCfgCopyPath(shared, a_pbody->m_szSharedCommonDirectory);
  } else {
    OSLOG(OS_LOG_PROGRAM, "unrecognized m_eoscfgentity...%d", (int)a_pbody->m_eoscfgentity);
    return;
  }
  Join(a_pbody->m_szConfigFilenameConstIni, own, {"const.ini"});
  Join(a_pbody->m_szSharedConfigFilenameConstIni, shared, {"const.ini"});
  std::string sharedTxt = std::string(a_pbody->m_szSharedConfigFilenameConstIni) + ".txt";
  if (COsFile::Exists(a_pbody->m_szSharedConfigFilenameConstIni)) {
    OsCfgCopyPath(a_pbody->m_szConfigFilename, a_pbody->m_szConfigFilenameConstIni);
    OsCfgCopyPath(a_pbody->m_szSharedConfigFilename, a_pbody->m_szSharedConfigFilenameConstIni);
  } else if (COsFile::Exists(sharedTxt.c_str())) {
    COsString::SStrPrintf(a_pbody->m_szConfigFilename, OS_PATH_SIZE, "%s.txt", a_pbody->m_szConfigFilenameConstIni);
    OsCfgCopyPath(a_pbody->m_szSharedConfigFilename, sharedTxt.c_str());
  } else {
    Join(a_pbody->m_szConfigFilename, own, {preferredName});
    Join(a_pbody->m_szSharedConfigFilename, shared, {preferredName});
  }
}

// A relocated (per-user) tree has no shared or second root: each of those
// texts is its own-root twin.
void PerUserLayout(COsCfgImpl* a_pbody) {
  COsCfgImpl& b = *a_pbody;
  OsCfgCopyPath(b.m_szLegacyRootWriteableDirectory, b.m_szRootWriteableDirectory);
  OsCfgCopyPath(b.m_szLegacyRootCommonDirectory, b.m_szRootCommonDirectory);
  OsCfgCopyPath(b.m_szLegacyUserRootDirectory, b.m_szUserRootDirectory);
  OsCfgCopyPath(b.m_szLegacyCommonDirectory, b.m_szCommonDirectory);
  OsCfgCopyPath(b.m_szLegacyUserDirectory, b.m_szUserDirectory);
  OsCfgCopyPath(b.m_szLegacyDeviceDirectory, b.m_szCommonDirectory);
  OsCfgCopyPath(b.m_szSharedRootWriteableDirectory, b.m_szRootWriteableDirectory);
  OsCfgCopyPath(b.m_szSharedRootCommonDirectory, b.m_szRootCommonDirectory);
  OsCfgCopyPath(b.m_szSharedUserRootDirectory, b.m_szUserRootDirectory);
  OsCfgCopyPath(b.m_szSharedCommonDirectory, b.m_szCommonDirectory);
  OsCfgCopyPath(b.m_szSharedUserDirectory, b.m_szUserDirectory);
  OsCfgCopyPath(b.m_szSharedDeviceDirectory, b.m_szCommonDirectory);
  OsCfgCopyPath(b.m_szSharedConfigFilename, b.m_szConfigFilename);
  OsCfgCopyPath(b.m_szSharedConfigFilenameConstIni, b.m_szConfigFilenameConstIni);
  OsCfgCopyPath(b.m_szSharedDesktopDirectory, b.m_szDesktopDirectory);
}

// The writable root is the shared log root that every user's processes
// write below by design: when this process makes it, it keeps others' write
// permission, with the sticky bit.  Every other folder follows the umask.
void CreateSharedRoot(const char* a_szPath) {
  if (!a_szPath[0] || IsFolder(a_szPath)) return;
  char parent[OS_PATH_SIZE];
  FolderOf(parent, a_szPath);
  if (parent[0]) COsFile::Create(parent);
  if (mkdir(a_szPath, 0755) == 0) chmod(a_szPath, 01777);
}

}  // namespace

void COsCfgImpl::SetModulePath(const char* a_szModulePath) { OsCfgCopyPath(m_szModulePath, a_szModulePath); }

EOSSTS COsCfgImpl::SetDirectories(char* a_szLogRoot, unsigned long a_u32LogRootSize, char* a_szModel,
                                  unsigned long a_u32ModelSize, char* a_szCompany, unsigned long a_u32CompanySize,
                                  char* a_szRootPath, unsigned long a_u32RootPathSize) {
  if (!a_szLogRoot) {
    EOSSTS sts = ComputeDirectories();
    if (sts == OS_STS_SUCCESS) CreateDirectories();
    return sts;
  }
  Layout layout;
  ModuleInputs(m_szModulePath, &layout);
  char company[OS_PATH_SIZE];
  bool inLib = false;
  if (QueryModelAndCompany(&layout, company, &inLib) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (a_szModel) COsString::SStrPrintf(a_szModel, a_u32ModelSize, "%s", layout.model);
  if (a_szCompany) COsString::SStrPrintf(a_szCompany, a_u32CompanySize, "%s", company);
  // The query form honours the override root and a relocated tree as the
  // full form does: an interface open must not create folders under the
  // system's /var for a relocated installation.
  FindOverride(this, false, &layout);
  if (WritableRoot(m_szRootDirectory, &layout) != OS_STS_SUCCESS) return OS_STS_FAIL;
  if (a_szRootPath) COsString::SStrPrintf(a_szRootPath, a_u32RootPathSize, "%s/velmora", layout.root);
  if (inLib && strcasecmp(company, "velmora") == 0) OsCfgCopyPath(company, "vsq_velmora");
  char lowerRoot[OS_PATH_SIZE], lowerCompany[OS_PATH_SIZE];
  OsCfgCopyPath(lowerRoot, layout.root);
  OsCfgCopyPath(lowerCompany, company);
  Lower(lowerRoot);
  Lower(lowerCompany);
  if (!strstr(lowerRoot, lowerCompany)) COsFile::PathAppend(layout.root, sizeof layout.root, company);
  COsString::SStrPrintf(a_szLogRoot, a_u32LogRootSize, "%s", layout.root);
  return OS_STS_SUCCESS;
}

EOSSTS COsCfgImpl::ComputeDirectories() {
  Layout layout;
  ModuleInputs(m_szModulePath, &layout);
  FindOverride(this, true, &layout);
  OsCfgCopyPath(m_szOverrideRoot, layout.overrideRoot);
  char logFile[OS_PATH_SIZE] = "";
  if (g_poslog && IsUtilityEntity(m_eoscfgentity)) g_poslog->GetFilename(logFile, sizeof logFile);
  if (FullModel(this, logFile, &layout) != OS_STS_SUCCESS) return OS_STS_FAIL;

  char companyBase[OS_PATH_SIZE];
  OsCfgCopyPath(companyBase, m_szCompanyNameShort[0] ? m_szCompanyNameShort : "velmora");
  Lower(companyBase);
  COsString::SStrPrintf(layout.base, sizeof layout.base, "%s/opt/%s", layout.overrideRoot, companyBase);
  COsFile::PathNormalize(layout.base, '/');
  if (WritableRoot(m_szRootDirectory, &layout) != OS_STS_SUCCESS) return OS_STS_FAIL;
  const char* W = layout.root;
  const char* D = layout.model;
  const bool app = IsAppEntity(m_eoscfgentity);
  OsCfgCopyPath(m_szRootWriteableDirectory, W);
  OsCfgCopyPath(m_szSharedRootWriteableDirectory, W);
  OsCfgCopyPath(m_szLegacyRootWriteableDirectory, W);

  OsTimeRecord now;
  unsigned long extra = 0;
  COsTime::GetSystemTime(&now, &extra);
  COsTime::GetStringTimeEx(&now, extra, m_szLogTimeStamp, (int)sizeof m_szLogTimeStamp);
  Desktop(this);

  OsCfgCopyPath(m_szHomeDirectory, layout.moduleDir);
  OsCfgCopyPath(m_szProgramFileName, layout.moduleName);
  Join(m_szRootCommonDirectory, W, {"common"});
  Join(m_szSharedRootCommonDirectory, m_szSharedRootWriteableDirectory, {"common"});
  Join(m_szLegacyRootCommonDirectory, m_szLegacyRootWriteableDirectory, {"common"});

  char uniqueCut[OS_PATH_SIZE];
  UniqueNameCut(m_szFudge, uniqueCut);
  const char* modelLeaf = app ? "common" : uniqueCut;
  Join(m_szCommonDirectory, W, {D, modelLeaf});
  Join(m_szSharedCommonDirectory, m_szSharedRootWriteableDirectory, {D, modelLeaf});
  Join(m_szLegacyCommonDirectory, m_szLegacyRootWriteableDirectory, {D, modelLeaf});
  Join(m_szSharedDeviceDirectory, m_szSharedRootWriteableDirectory, {D, "device"});
  Join(m_szLegacyDeviceDirectory, m_szLegacyRootWriteableDirectory, {D, "device"});

  const char* X = strcmp(m_szFudge, "vsq") == 0 ? "twain" : m_szFudge;
  if (app) {
    Join(m_szUserDirectory, W, {D, X});
    Join(m_szSharedUserDirectory, m_szSharedRootWriteableDirectory, {D, X});
    Join(m_szLegacyUserDirectory, m_szLegacyRootWriteableDirectory, {D, X});
  } else {
    FolderOf(m_szUserDirectory, logFile);
    OsCfgCopyPath(m_szSharedUserDirectory, "(not valid)");
    OsCfgCopyPath(m_szLegacyUserDirectory, "(not valid)");
  }
  Join(m_szUserRootDirectory, W, {D});
  Join(m_szSharedUserRootDirectory, m_szSharedRootWriteableDirectory, {D});
  Join(m_szLegacyUserRootDirectory, m_szLegacyRootWriteableDirectory, {D});
  Join(m_szUsersDirectory, m_szLegacyRootWriteableDirectory, {"common", "vsscannerservice", "users"});
  if (getlogin_r(m_szLoginName, sizeof m_szLoginName) != 0) m_szLoginName[0] = 0;
  OsCfgCopyPath(m_szModelDirectory, D);

  if (m_eoscfgentity == OS_CFG_ENTITY_DRIVER) {
    OsCfgCopyPath(m_szModelDirectoryReal, oscfgfiles::LastComponent(layout.moduleDir));
  } else if (app) {
    OsCfgCopyPath(m_szModelDirectoryReal, D);
  } else {
    char parent[OS_PATH_SIZE];
    FolderOf(parent, layout.moduleDir);
    OsCfgCopyPath(m_szModelDirectoryReal, oscfgfiles::LastComponent(parent));
  }
  Join(m_szMultimediaDirectory, layout.base, {D, "sounds"});
  OsCfgCopyPath(m_szLibraryPath, layout.module);
  m_szLibraryName = oscfgfiles::LastComponent(m_szLibraryPath);
  OsCfgCopyPath(m_szSystemDirectory, layout.base);

  char logParent[OS_PATH_SIZE];
  if (app) {
    char leaf[OS_PATH_SIZE];
    COsString::SStrPrintf(leaf, sizeof leaf, "log.%s", m_szLogTimeStamp);
    Join(m_szLogDirectory, m_szUserDirectory, {leaf});
    OsCfgCopyPath(logParent, m_szLogDirectory);
  } else {
    FolderOf(m_szLogDirectory, logFile);
    FolderOf(logParent, m_szLogDirectory);
  }
  Join(m_szTmpDirectory, m_szLogDirectory, {"tmp"});
  Join(m_szFwDirectory, logParent, {"firmware"});
  Join(m_szZibroDirectory, logParent, {"zibro"});
  Join(m_szUiDirectory, logParent, {"ui"});
  OsCfgCopyPath(m_szDriverDirectory, m_szUserDirectory);

  ConstIniPaths(this);
  if (app) {
    char name[OS_PATH_SIZE];
    COsString::SStrPrintf(name, sizeof name, "%s.log", m_szFudge);
    Join(m_szLogFilename, logParent, {name});
  } else {
    OsCfgCopyPath(m_szLogFilename, logFile);
  }
  Join(m_szGuiFilename, m_szUserDirectory, {"setup001.ini"});
  Join(m_szSimulatorFilename, m_szCommonDirectory, {"ramscan.txt"});
  if (layout.perUser) PerUserLayout(this);

  const struct {
    unsigned int tag;
    const char* text;
  } tags[] = {{OS_CFGTAG_DRIVERDIRECTORY, m_szDriverDirectory},
              {OS_CFGTAG_HOMEDIRECTORY, m_szHomeDirectory},
              {OS_CFGTAG_HOMENAME, m_szProgramFileName},
              {OS_CFGTAG_ROOTPATH, m_szRootWriteableDirectory},
              {OS_CFGTAG_ROOTPATHSHARED, m_szSharedRootWriteableDirectory},
              {OS_CFGTAG_LEGACYROOTPATH, m_szLegacyRootWriteableDirectory},
              {OS_CFGTAG_LOGDIRECTORY, m_szLogDirectory},
              {OS_CFGTAG_MODELDIRECTORY, m_szModelDirectory},
              {OS_CFGTAG_USERDIRECTORY, m_szUserDirectory},
              {OS_CFGTAG_USERROOTDIRECTORY, m_szUserRootDirectory},
              {OS_CFGTAG_USERROOTDIRECTORYSHARED, m_szSharedUserRootDirectory},
              {OS_CFGTAG_USERSDIRECTORY, m_szUsersDirectory},
              {OS_CFGTAG_TMPDIRECTORY, m_szTmpDirectory},
              {OS_CFGTAG_LOCALLOWDIRECTORY, m_szLocalLowDirectory},
              {OS_CFGTAG_LOGINNAME, m_szLoginName}};
  for (const auto& t : tags) Set(OS_CFGSECTION_MAIN, t.tag, t.text);
  return OS_STS_SUCCESS;
}

void COsCfgImpl::CreateDirectories() {
  const bool logging = COsCfg::GetEnvLong("VSQ_NOLOGGING", 0) == 0;
  if (logging) {
    CreateSharedRoot(m_szLegacyRootWriteableDirectory);
    CreateSharedRoot(m_szRootWriteableDirectory);
  }
  char force[32] = "0";
  COsCfg::GetEnv("VSQ_FORCESETACCESS", "0", sizeof force, force);
  if (m_blForceSetAccess || force[0] == '1') COsFile::SetAccess(m_szLegacyRootWriteableDirectory, OS_FILEACCESS_READWRITE);
  if (logging) {
    // The common folder holds the files of named events and mutexes, which
    // other users' processes create there by design.
    CreateSharedRoot(m_szRootCommonDirectory);
    COsFile::Create(m_szCommonDirectory);
    COsFile::Create(m_szUserDirectory);
  }
  if (m_szOverrideRoot[0] || !m_szDesktopDirectory[0]) {
    Join(m_szDesktopDirectory, m_szUserRootDirectory, {"userfiles"});
    COsFile::Create(m_szDesktopDirectory);
  }
  // This run's own log folder is private to it.
  if (m_eososstsCreateLogDirectory == OS_STS_NOT_ATTEMPTED)
    m_eososstsCreateLogDirectory = COsFile::Create(m_szLogDirectory);
  // What a process killed while it packaged or decompressed left there is
  // taken now; what a live process of the folder is writing is held.
  OsFileSweepLogTemporaries(m_szLogDirectory);
  if (COsCfg::GetEnvLong("VSQ_DEBUG", 0) != 0) Dump(nullptr);
}
