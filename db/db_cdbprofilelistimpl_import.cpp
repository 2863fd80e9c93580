// Importing a profile package: its footer found at the end, every folder
// and file it lists made in a fresh staging folder beside the user profile
// folder, the staging folder swapped in place of the user's in one step
// (db_dbprofileswap), the list reloaded and the default profile applied.
// The unpacking and the swap hold the lock that keeps another process's
// import, or its repair of what a dead import left, away.  A package comes from outside: its paths stay below the
// staging folder and its items inside the package's bodies.
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdatabase.h"
#include "db/db_cdbprofileitem.h"
#include "db/db_cdbprofilelistbody.h"
#include "db/db_dbprofilepackage.h"
#include "db/db_dbprofileswap.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_hostfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_decimal.h"

namespace {

// Below this a package cannot hold a cookie and a footer.
const unsigned long kSmallestPackage = 27;
const unsigned long kSearchBlock = 64 * 1024;

// One item of the footer as read.
struct PackageItem {
  int iType = 0;  // 0 none, OS_FILETYPE_DIRECTORY, OS_FILETYPE_FILE
  unsigned long u64Offset = 0;
  unsigned long u64Bytes = 0;
  char szPath[DB_PROFILE_PATH_SIZE] = "";
  bool blBad = false;  // a number or a path that cannot be taken
};

// The process's own user; the profile folder of another is not ours.
bool IsOwnUser(const char* a_szUser) {
  struct passwd entry;
  struct passwd* found = nullptr;
  std::vector<char> buffer(16384);
  return getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
         strcmp(found->pw_name, a_szUser) == 0;
}

bool ReadAt(int a_iFd, unsigned long a_u64Offset, char* a_pBuffer, unsigned long a_u64Count) {
  unsigned long done = 0;
  while (done < a_u64Count) {
    ssize_t got = pread(a_iFd, a_pBuffer + done, a_u64Count - done, (off_t)(a_u64Offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += (unsigned long)got;
  }
  return true;
}

// The last place of the footer's start tag, searched from the end in
// blocks that overlap by the tag's length; false when there is none.
bool FindFooter(int a_iFd, unsigned long a_u64Size, unsigned long* a_pu64Footer) {
  std::vector<char> block(kSearchBlock + kDbPackageFooterTagSize);
  unsigned long end = a_u64Size - 1;  // the last byte of the tag stays before the final one
  while (end >= kDbPackageFooterTagSize) {
    unsigned long start = end > kSearchBlock + kDbPackageFooterTagSize ? end - kSearchBlock - kDbPackageFooterTagSize : 0;
    if (!ReadAt(a_iFd, start, block.data(), end - start)) return false;
    // Only a '<' can start the tag: the block is skipped to each one from
    // its end, so that a long stretch without markup costs little.
    const char* base = block.data();
    size_t length = end - kDbPackageFooterTagSize + 1 - start;
    while (const char* lt = static_cast<const char*>(memrchr(base, '<', length))) {
      if (memcmp(lt, kDbPackageFooterTag, kDbPackageFooterTagSize) == 0) {
        *a_pu64Footer = start + (unsigned long)(lt - base);
        return true;
      }
      length = (size_t)(lt - base);
    }
    if (start == 0) break;
    end = start + kDbPackageFooterTagSize - 1;
  }
  return false;
}

// An element's decimal number of 32 bits, nothing else beside XML white space.
bool ReadNumber(const char* a_szText, unsigned long* a_pu64Value) {
  unsigned long long value = 0;
  if (!OsDecimalReadUnsigned(a_szText, 0xffffffffULL, &value)) return false;
  *a_pu64Value = (unsigned long)value;
  return true;
}

// The cursor stands on a packageitem element.
PackageItem ReadItem(COsXml* a_posxml) {
  PackageItem item;
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[32];
    char value[DB_PROFILE_PATH_SIZE];
    if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS) continue;
    const bool known = !strcmp(name, "type") || !strcmp(name, "offset") || !strcmp(name, "bytes") || !strcmp(name, "path");
    if (!known) continue;
    if (a_posxml->NodeGetContent(value, sizeof value) != OS_STS_SUCCESS) {
      item.blBad = true;
      continue;
    }
    if (!strcmp(name, "type")) {
      if (!strcmp(value, "cookie")) {
        item.iType = 0;
        break;
      }
      item.iType = !strcmp(value, "file") ? OS_FILETYPE_FILE : !strcmp(value, "directory") ? OS_FILETYPE_DIRECTORY : 0;
    } else if (!strcmp(name, "offset")) {
      item.blBad = item.blBad || !ReadNumber(value, &item.u64Offset);
    } else if (!strcmp(name, "bytes")) {
      item.blBad = item.blBad || !ReadNumber(value, &item.u64Bytes);
    } else {
      COsString::SStrCpy(item.szPath, sizeof item.szPath, value);
    }
  }
  a_posxml->NodePop();
  return item;
}

// A file's bytes must lie between the cookie and the footer.  Its path,
// once the staging folder is the user profile folder, must fit the path
// buffer the export walks that folder with: the next export carries back
// every item taken.  A folder made goes to a_pfolders, whose entries are
// synced once every file is written.
bool UnpackItem(const PackageItem& a_item, int a_iPackageFd, unsigned long a_u64Footer, int a_iStagingFd,
                size_t a_userFolderLength, std::vector<std::string>* a_pfolders) {
  if (a_item.blBad || !DbPackageIsSafePath(a_item.szPath) ||
      a_userFolderLength + 1 + strlen(a_item.szPath) >= DB_PROFILE_PATH_SIZE) {
    OSLOG(OS_LOG_ERROR, "package item refused...<%s>", OsFileLogName(a_item.szPath).c_str());
    return false;
  }
  if (a_item.iType == OS_FILETYPE_DIRECTORY) {
    if (!DbPackageMakeDirectory(a_iStagingFd, a_item.szPath)) return false;
    try {
      a_pfolders->push_back(a_item.szPath);
    } catch (...) {
      return false;
    }
    return true;
  }
  if (a_item.u64Bytes &&
      (a_item.u64Offset < kDbPackageCookieSize || a_item.u64Offset > a_u64Footer ||
       a_item.u64Bytes > a_u64Footer - a_item.u64Offset)) {
    OSLOG(OS_LOG_ERROR, "package item outside the package...%lu %lu <%s>", a_item.u64Offset, a_item.u64Bytes,
          OsFileLogName(a_item.szPath).c_str());
    return false;
  }
  int fd = DbPackageCreateFile(a_iStagingFd, a_item.szPath);
  if (fd < 0) return false;
  unsigned long copied = 0;
  bool ok = DbPackageCopy(a_iPackageFd, a_item.u64Offset, fd, a_item.u64Bytes, &copied) &&
            copied == a_item.u64Bytes && fsync(fd) == 0;
  return close(fd) == 0 && ok;
}

// The import is acknowledged once the folders are swapped: every file
// unpacked was synced as it was written, and here every folder's entries.
bool SyncFolders(int a_iStagingFd, const std::vector<std::string>& a_folders) {
  bool synced = fsync(a_iStagingFd) == 0;
  for (const std::string& folder : a_folders) {
    int fd = openat(a_iStagingFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    synced = fd >= 0 && fsync(fd) == 0 && synced;
    if (fd >= 0) close(fd);
  }
  return synced;
}

// Recursive, and never through a link.
EDBSTS DeleteTree(const char* a_szPath) {
  return COsFile::Delete(a_szPath, OS_FILETYPE_DIRECTORY, 1, false) == OS_STS_SUCCESS ? DB_STS_SUCCESS : DB_STS_FAIL;
}

}  // namespace

EDBSTS CDbProfileListImpl::Import(const char* a_szPackage, bool a_blKeepList, const char* a_szUser) {
  if (!a_szPackage) {
    OSLOG(OS_LOG_PROGRAM, "a_szPackageFile is null...");
    return DB_STS_FAIL;
  }
  if (!m_pbody) return DB_STS_FAIL;
  if (IsProfileModified()) {
    OSLOGDBG(OS_LOG_INFO, "Import denied, profile has been modified...");
    return DB_STS_NOTAVAILABLE;
  }
  if (a_szUser && a_szUser[0] && !IsOwnUser(a_szUser)) {
    OSLOG(OS_LOG_ERROR, "Import refused, the profiles of another user...<%s>", a_szUser);
    return DB_STS_BADVALUE;
  }
  if (!COsFile::Exists(a_szPackage)) {
    OSLOG(OS_LOG_ERROR, "Import failed, file not found...");
    return DB_STS_BADVALUE;
  }
  DbProfileSwapPaths paths;
  if (!DbProfileSwapPathsOf(m_pbody->szUserDir, &paths)) return DB_STS_FAIL;
  // A FIFO in the package's place would hold the open until a writer
  // came: only a regular file is opened, without waiting.
  int fd = OsFileOpenRegularForRead(a_szPackage);
  if (fd < 0) {
    OSLOGDBG(OS_LOG_INFO, "OsMemSharedAllocReadonly failed...");
    return DB_STS_FAIL;
  }
  COsXml* document = nullptr;
  unsigned long footerAt = 0;
  EDBSTS sts = ImportFooter(fd, &document, &footerAt);
  if (sts == DB_STS_SUCCESS) {
    // One import at a time across processes, and none while another
    // process repairs what a dead one left; released before the reload,
    // whose own repair takes it again.  A file that is no package has
    // been refused before: it changes nothing, not even the lock file.
    DbProfileSwapLock lock;
    sts = DB_STS_FAIL;
    if (lock.Take(paths, DB_PROFILE_SWAP_WAIT_MS)) {
      DbProfileSwapRepair(paths, &lock);
      sts = ImportUnpack(fd, document, footerAt, paths.szStaging);
      if (sts == DB_STS_SUCCESS) sts = DbProfileSwapIn(paths, &lock);
    }
  }
  if (document) {
    document->DocumentFree();
    OsMemDelete(document);
  }
  close(fd);
  if (sts != DB_STS_SUCCESS || a_blKeepList) return sts;
  return ImportApply();
}

// The package's footer, found and parsed into a new document (the
// caller's to free).
EDBSTS CDbProfileListImpl::ImportFooter(int a_iPackageFd, COsXml** a_pposxml, unsigned long* a_pu64Footer) {
  struct stat st;
  if (fstat(a_iPackageFd, &st) != 0 || !S_ISREG(st.st_mode)) {
    OSLOGDBG(OS_LOG_INFO, "OsMemSharedAllocReadonly failed...");
    return DB_STS_FAIL;
  }
  const unsigned long size = (unsigned long)st.st_size;
  if (size < kSmallestPackage) {
    OSLOGDBG(OS_LOG_INFO, "File is too small to be a profile package...");
    return DB_STS_FAIL;
  }
  unsigned long footerAt = 0;
  if (!FindFooter(a_iPackageFd, size, &footerAt)) {
    OSLOGDBG(OS_LOG_INFO, "No footer in profile package...");
    return DB_STS_FAIL;
  }
  const unsigned long footerSize = size - footerAt;
  // Not longer than the export's footer builder: a longer one is no
  // package of ours, and is refused before it is read into memory.
  if (footerSize > kDbPackageFooterSize) {
    OSLOGDBG(OS_LOG_INFO, "Failed to load the footer...");
    OSLOG(OS_LOG_ERROR, "The footer of the package is longer than %lu bytes...%lu", kDbPackageFooterSize, footerSize);
    return DB_STS_FAIL;
  }
  std::string footer;
  COsXml* document = OsMemNew(COsXml);
  try {
    if (document) footer.resize(footerSize);
  } catch (...) {
    OsMemDelete(document);
    document = nullptr;
  }
  if (!document) {
    OSLOGDBG(OS_LOG_INFO, "OsMemNew failed...");
    return DB_STS_FAIL;
  }
  if (!ReadAt(a_iPackageFd, footerAt, &footer[0], footerSize) ||
      document->DocumentLoad(footer.c_str(), (int)strnlen(footer.c_str(), footerSize)) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "Failed to load the footer...");
    document->DocumentFree();
    OsMemDelete(document);
    return DB_STS_FAIL;
  }
  *a_pposxml = document;
  *a_pu64Footer = footerAt;
  return DB_STS_SUCCESS;
}

// The package into a fresh staging folder; on failure the staging folder
// goes and the user profile folder is untouched.
EDBSTS CDbProfileListImpl::ImportUnpack(int a_iPackageFd, COsXml* a_posxml, unsigned long a_u64Footer,
                                        const char* a_szStaging) {
  EDBSTS sts = DB_STS_SUCCESS;
  if (COsFile::Exists(a_szStaging)) {
    if (DeleteTree(a_szStaging) != DB_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "OsFileDelete failed...<%s>", a_szStaging);
      sts = DB_STS_FAIL;
    } else if (COsFile::Exists(a_szStaging)) {
      OSLOGDBG(OS_LOG_INFO, "Failed to delete old profile directory (have the customer do it manually)...<%s>",
               a_szStaging);
      sts = DB_STS_FAIL;
    }
  }
  int stagingFd = -1;
  std::vector<std::string> folders;
  if (sts == DB_STS_SUCCESS) {
    if (mkdir(a_szStaging, 0755) != 0 ||
        (stagingFd = open(a_szStaging, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)) < 0) {
      OSLOGDBG(OS_LOG_INFO, "Failed to create new profile directory...%d <%s>", errno, a_szStaging);
      sts = DB_STS_FAIL;
    }
  }
  for (EOSSTS more = sts == DB_STS_SUCCESS ? a_posxml->NodeChild() : OS_STS_FAIL; more == OS_STS_SUCCESS;
       more = a_posxml->NodeSibling()) {
    if (!DbProfileNodeIs(a_posxml, "packageitem")) continue;
    PackageItem item = ReadItem(a_posxml);
    // A temporary of our writers in a package (one made elsewhere, or
    // before exports passed over them) holds no one's file.
    if (item.iType == OS_FILETYPE_FILE && DbPackageIsOurTemporary(item.szPath)) continue;
    if (item.iType &&
        !UnpackItem(item, a_iPackageFd, a_u64Footer, stagingFd, strlen(m_pbody->szUserDir), &folders)) {
      sts = DB_STS_FAIL;
      break;
    }
  }
  if (sts == DB_STS_SUCCESS && !SyncFolders(stagingFd, folders)) {
    OSLOG(OS_LOG_ERROR, "the unpacked profiles cannot be synced...%d <%s>", errno, a_szStaging);
    sts = DB_STS_FAIL;
  }
  if (stagingFd >= 0) close(stagingFd);
  if (sts != DB_STS_SUCCESS && stagingFd >= 0) DeleteTree(a_szStaging);
  return sts;
}

// The list anew from the new folder, the settings keeping their values
// until the profile that is to be current applies.
EDBSTS CDbProfileListImpl::ImportApply() {
  EDBSTS sts = Load(true);
  if (sts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_PROGRAM, "Load failed...");
    return sts;
  }
  m_pbody->blLoadedButNotSet = false;
  CDbProfileItem* current = GetCurrentProfile();
  sts = current ? current->SetCurrent(GetDatabaseResourceProfile(), nullptr, nullptr, 0, false) : DB_STS_FAIL;
  if (sts != DB_STS_SUCCESS) OSLOG(OS_LOG_PROGRAM, "Set current failed...");
  CDbProfileItem** slots = m_pbody->apdbprofilelist;
  CDbProfileItem* chosen = nullptr;
  for (unsigned int slot = 0; !chosen && slot < DB_PROFILE_SLOTS && slots[slot]; slot++)
    if (!slots[slot]->IsProfileHidden() && slots[slot]->IsProfileDefault()) chosen = slots[slot];
  const unsigned int visible = FirstVisible();
  if (!chosen && visible < DB_PROFILE_SLOTS) chosen = slots[visible];
  if (!chosen) return sts;
  char name[DB_PROFILE_NAME_SIZE];
  COsString::SStrCpy(name, sizeof name, chosen->GetName());
  return SetCurrent(name);
}
