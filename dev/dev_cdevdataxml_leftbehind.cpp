// What writers of the device data that died leave behind, and what a live
// one holds so that nobody takes it from under it.  The replace-whole
// writer's temporaries in the data folders, and the names an export
// reserves in the log folder's "tmp" before its product is renamed over
// them, are held by their writer (an open-file-description lock) for their
// life; a store's open removes those nobody holds any more.  A reserved
// name that a product replaced holds the utility's file and always stays.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "dev/dev_cdevdata.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"

namespace {

const char kExportPrefix[] = "exp";
const char* const kExportPatterns[] = {"exp??????"};

bool IsRealFolder(const char* a_szPath) {
  struct stat sb;
  return lstat(a_szPath, &sb) == 0 && S_ISDIR(sb.st_mode);
}

// A data folder and every device folder in it.
void SweepDataFolder(const char* a_szFolder) {
  OsFileSweepTemporaries(a_szFolder);
  DIR* dir = opendir(a_szFolder);
  if (!dir) return;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    char device[OS_PATH_SIZE];
    if (!OsFilePathJoin(device, sizeof device, a_szFolder, entry->d_name) || !IsRealFolder(device)) continue;
    OsFileSweepTemporaries(device);
  }
  closedir(dir);
}

bool SameFile(int a_iFd, const char* a_szPath) {
  struct stat held, named;
  return fstat(a_iFd, &held) == 0 && lstat(a_szPath, &named) == 0 && held.st_dev == named.st_dev &&
         held.st_ino == named.st_ino;
}

}  // namespace

void CDevDataXml::ExportFolder(char* a_szFolder, unsigned long a_u32Size) {
  COsFile::PathSet(a_szFolder, a_u32Size, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY));
  COsFile::PathAppend(a_szFolder, a_u32Size, "tmp");
}

// Held from its making until this store goes: the product's rename over it
// ends its name's life first, and the hold of a name that a product
// replaced is let go at the next reservation.
bool CDevDataXml::DefaultExportFile(char* a_szFile, unsigned long a_u32Size) {
  ReleaseExportHolds(false);
  char folder[OS_PATH_SIZE];
  ExportFolder(folder, sizeof folder);
  COsFile::Create(folder);
  std::string name = std::string(folder) + "/" + kExportPrefix + "XXXXXX";
  const int fd = OsFileMakeHeldTemporary(&name[0], O_RDWR);
  if (fd < 0) return false;
  if (name.size() >= a_u32Size) {
    unlink(name.c_str());
    close(fd);
    a_szFile[0] = 0;
    return false;
  }
  memcpy(a_szFile, name.c_str(), name.size() + 1);
  m_heldexports.push_back({fd, name});
  OsFileStep("export: name reserved");
  return true;
}

void CDevDataXml::ReleaseExportHolds(bool a_blAll) {
  for (auto it = m_heldexports.begin(); it != m_heldexports.end();) {
    struct stat sb;
    if (!a_blAll && fstat(it->iFd, &sb) == 0 && sb.st_nlink > 0) {
      ++it;
      continue;
    }
    close(it->iFd);
    it = m_heldexports.erase(it);
  }
}

// A reserved name that no product replaced is this store's to take back.
void CDevDataXml::DropExportFile(const char* a_szFile) {
  for (auto it = m_heldexports.begin(); it != m_heldexports.end(); ++it) {
    if (it->name != a_szFile) continue;
    if (SameFile(it->iFd, a_szFile)) unlink(a_szFile);
    close(it->iFd);
    m_heldexports.erase(it);
    return;
  }
}

void CDevDataXml::SweepLeftBehind(const char* a_szModel, const char* a_szUserName) {
  char folder[OS_PATH_SIZE];
  if (ModelDataDirectory(folder, sizeof folder, a_szModel, a_szUserName)) {
    SweepDataFolder(folder);
    // The copies under the second data root, where it is another folder.
    char second[OS_PATH_SIZE];
    COsFile::PathSet(second, sizeof second, OsCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LEGACYROOTPATH));
    COsFile::PathAppend(second, sizeof second, a_szModel);
    COsFile::PathAppend(second, sizeof second, "data");
    if (!(a_szUserName && a_szUserName[0]) && strcmp(second, folder) != 0) SweepDataFolder(second);
  }
  ExportFolder(folder, sizeof folder);
  OsFileSweepTemporaries(folder);
  OsFileSweepUnfilled(folder, kExportPatterns, sizeof kExportPatterns / sizeof kExportPatterns[0]);
}
