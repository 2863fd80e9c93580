// The user profile folder replaced whole, and what a death in the middle
// leaves put right.  Two folders are exchanged in one step where the file
// system can (renameat2, called through syscall so that a C library
// without the wrapper does not matter); the old tree then sits under the
// staging name, which only ever holds what nobody needs.  Where it cannot
// (NFS, CIFS, vfat, many FUSE file systems; overlayfs answers EXDEV), the
// old folder waits under the backup name while the staging folder is
// renamed into place, and is the only copy of the profiles for that while:
// the lock file's stage tells the repair when it is no longer, and nothing
// deletes a backup that may be; the repair brings it back or moves it
// aside.
#include "db/db_dbprofileswap.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

#ifndef RENAME_NOREPLACE
#define RENAME_NOREPLACE (1 << 0)
#endif
#ifndef RENAME_EXCHANGE
#define RENAME_EXCHANGE (1 << 1)
#endif

namespace {

const int kLockStepMs = 10;
const int kAsideTries = 100;

bool Beside(char* a_szPath, const char* a_szFolder, const char* a_szSuffix) {
  return COsString::SStrPrintf(a_szPath, DB_PROFILE_PATH_SIZE, "%s%s", a_szFolder, a_szSuffix) > 0 &&
         strlen(a_szPath) == strlen(a_szFolder) + strlen(a_szSuffix);
}

// A folder of its own name, a link not followed.
bool IsFolder(const char* a_szPath) {
  struct stat st;
  return lstat(a_szPath, &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const char* a_szPath) {
  struct stat st;
  return lstat(a_szPath, &st) == 0;
}

int Rename2(const char* a_szFrom, const char* a_szTo, unsigned int a_u32Flags) {
  return (int)syscall(SYS_renameat2, AT_FDCWD, a_szFrom, AT_FDCWD, a_szTo, a_u32Flags);
}

// The answers of a file system that cannot rename with these flags.
bool Refused(int a_iErrno) {
  return a_iErrno == EINVAL || a_iErrno == ENOSYS || a_iErrno == EXDEV || a_iErrno == EOPNOTSUPP ||
         a_iErrno == ENOTTY;
}

// Recursive, and never through a link.
bool DeleteTree(const char* a_szPath) {
  return COsFile::Delete(a_szPath, OS_FILETYPE_DIRECTORY, 1, false) == OS_STS_SUCCESS && !Exists(a_szPath);
}

// Calls a_visit with each entry's name of the open folder (its own
// descriptor is the caller's); false ends the walk.
template <class Visit>
bool ForEachEntry(int a_iFolderFd, Visit a_visit) {
  int scan = fcntl(a_iFolderFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = scan >= 0 ? fdopendir(scan) : nullptr;
  if (!dir) {
    if (scan >= 0) close(scan);
    return false;
  }
  bool going = true;
  while (going) {
    struct dirent* entry = readdir(dir);
    if (!entry) break;
    if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0) continue;
    going = a_visit(entry->d_name);
  }
  closedir(dir);
  return going;
}

// Removes the folder when it holds nothing but empty folders, by rmdir
// alone: a file written into it meanwhile makes the removal fail, never
// goes with it.
bool RemoveEmptyFoldersAt(int a_iParentFd, const char* a_szName) {
  int fd = openat(a_iParentFd, a_szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  bool empty = ForEachEntry(fd, [fd](const char* a_szEntry) { return RemoveEmptyFoldersAt(fd, a_szEntry); });
  close(fd);
  return empty && unlinkat(a_iParentFd, a_szName, AT_REMOVEDIR) == 0;
}

bool RemoveEmptyFolders(const char* a_szPath) {
  return RemoveEmptyFoldersAt(AT_FDCWD, a_szPath) || !Exists(a_szPath);
}

// The backup under a name of its own, beside it, stamped with the time.
void MoveAside(const char* a_szBackup) {
  OsTimeRecord now = {};
  char stamp[32] = "";
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, stamp, sizeof stamp);
  for (int attempt = 0; attempt < kAsideTries; attempt++) {
    char suffix[48];
    char aside[DB_PROFILE_PATH_SIZE];
    COsString::SStrPrintf(suffix, sizeof suffix, attempt ? ".%s-%d" : ".%s", stamp, attempt);
    if (!Beside(aside, a_szBackup, suffix)) break;
    int rc = Rename2(a_szBackup, aside, RENAME_NOREPLACE);
    if (rc != 0 && Refused(errno) && !Exists(aside)) rc = rename(a_szBackup, aside);
    if (rc != 0) {
      if (errno == EEXIST || errno == ENOTEMPTY) continue;
      break;
    }
    OSLOG(OS_LOG_ERROR, "profiles of an import that did not finish kept aside, the user's folder holds others...<%s>",
          aside);
    oscfgfiles::SyncFolderOf(aside);
    return;
  }
  OSLOG(OS_LOG_ERROR, "profiles of an import that did not finish left where they are...<%s>", a_szBackup);
}

// The old folder back under the user's name.
void BringBack(const DbProfileSwapPaths& a_paths) {
  if (IsFolder(a_paths.szUser) && !RemoveEmptyFolders(a_paths.szUser)) {
    MoveAside(a_paths.szBackup);
    return;
  }
  if (rename(a_paths.szBackup, a_paths.szUser) != 0) {
    OSLOG(OS_LOG_ERROR, "OsFileMove failed...<%s> to <%s>", a_paths.szBackup, a_paths.szUser);
    if (Exists(a_paths.szUser)) MoveAside(a_paths.szBackup);
    return;
  }
  oscfgfiles::SyncFolderOf(a_paths.szUser);
  OSLOG(OS_LOG_ERROR, "profiles of an import that did not finish brought back...<%s>", a_paths.szUser);
}

// Whether the folder holds anything but folders that hold nothing.
bool HoldsSomething(const char* a_szPath) {
  int fd = open(a_szPath, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return Exists(a_szPath);
  bool something = false;
  ForEachEntry(fd, [&](const char* a_szEntry) {
    struct stat st;
    char path[DB_PROFILE_PATH_SIZE];
    something = fstatat(fd, a_szEntry, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
                !OsFilePathJoin(path, sizeof path, a_szPath, a_szEntry) || HoldsSomething(path);
    return !something;
  });
  close(fd);
  return something;
}

// The two renames of a file system that cannot exchange; the staging
// folder is in place before the old one leaves the backup name.
EDBSTS SwapByRenames(const DbProfileSwapPaths& a_paths, DbProfileSwapLock* a_plock) {
  if (!a_plock->Mark(DbProfileSwapLock::kMovingAway)) return DB_STS_FAIL;
  if (rename(a_paths.szUser, a_paths.szBackup) != 0) {
    OSLOG(OS_LOG_PROGRAM, "OsFileMove failed...<%s> to <%s>", a_paths.szUser, a_paths.szBackup);
    return DB_STS_FAIL;
  }
  OsFileStep("import: user folder to backup");
  if (!a_plock->Mark(DbProfileSwapLock::kReplacing) || rename(a_paths.szStaging, a_paths.szUser) != 0) {
    OSLOG(OS_LOG_PROGRAM, "OsFileMove failed...<%s> to <%s>", a_paths.szStaging, a_paths.szUser);
    a_plock->Mark(DbProfileSwapLock::kMovingAway);
    if (rename(a_paths.szBackup, a_paths.szUser) != 0)
      OSLOG(OS_LOG_PROGRAM, "OsFileMove failed...<%s> to <%s>", a_paths.szBackup, a_paths.szUser);
    return DB_STS_FAIL;
  }
  OsFileStep("import: staging to user folder");
  oscfgfiles::SyncFolderOf(a_paths.szUser);
  // The old tree is deleted under the staging name: a death in the middle
  // of the deletion leaves no half backup that the repair would bring back.
  if (rename(a_paths.szBackup, a_paths.szStaging) != 0) {
    OSLOG(OS_LOG_PROGRAM, "OsFileMove failed...<%s> to <%s>", a_paths.szBackup, a_paths.szStaging);
    if (!DeleteTree(a_paths.szBackup)) OSLOG(OS_LOG_PROGRAM, "OsFileDelete failed...<%s>", a_paths.szBackup);
    return DB_STS_SUCCESS;
  }
  OsFileStep("import: backup to staging");
  a_plock->Mark(DbProfileSwapLock::kIdle);
  return DB_STS_SUCCESS;
}

}  // namespace

bool DbProfileSwapPathsOf(const char* a_szUserFolder, DbProfileSwapPaths* a_ppaths) {
  if (!a_szUserFolder || !a_szUserFolder[0]) return false;
  COsString::SStrCpy(a_ppaths->szUser, sizeof a_ppaths->szUser, a_szUserFolder);
  return strlen(a_szUserFolder) < sizeof a_ppaths->szUser && Beside(a_ppaths->szStaging, a_szUserFolder, ".import") &&
         Beside(a_ppaths->szBackup, a_szUserFolder, ".backup") && Beside(a_ppaths->szLock, a_szUserFolder, ".lock");
}

DbProfileSwapLock::~DbProfileSwapLock() {
  if (m_iFd >= 0) close(m_iFd);
}

bool DbProfileSwapLock::Take(const DbProfileSwapPaths& a_paths, int a_iWaitMs) {
  if (m_iFd < 0) m_iFd = open(a_paths.szLock, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0644);
  if (m_iFd < 0) {
    OSLOG(OS_LOG_ERROR, "profile import lock cannot be opened...%d <%s>", errno, a_paths.szLock);
    return false;
  }
  struct flock fl = {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_len = 1;
  const long long deadline = OsTimeMonotonicMs() + a_iWaitMs;
  bool waited = false;
  while (fcntl(m_iFd, F_OFD_SETLK, &fl) != 0) {
    if (errno != EAGAIN && errno != EACCES && errno != EINTR) {
      OSLOG(OS_LOG_ERROR, "profile import lock not had...%d <%s>", errno, a_paths.szLock);
      return false;
    }
    if (!waited) {
      OSLOGDBG(OS_LOG_INFO, "waiting for a profile import under way...<%s>", a_paths.szLock);
      OsFileStep("import lock: waiting");
      waited = true;
    }
    if (OsTimeMonotonicMs() >= deadline) {
      OSLOG(OS_LOG_ERROR, "a profile import under way holds its lock, nothing done...<%s>", a_paths.szLock);
      return false;
    }
    COsTime::Sleep(kLockStepMs);
  }
  return true;
}

bool DbProfileSwapLock::Mark(Stage a_stage) {
  const char stage = a_stage;
  if (m_iFd >= 0 && pwrite(m_iFd, &stage, 1, 0) == 1 && fdatasync(m_iFd) == 0) return true;
  OSLOG(OS_LOG_ERROR, "profile import lock cannot be written...%d", errno);
  return false;
}

DbProfileSwapLock::Stage DbProfileSwapLock::Read() {
  char stage = 0;
  if (m_iFd < 0 || pread(m_iFd, &stage, 1, 0) != 1) return kMovingAway;
  return stage == kIdle || stage == kReplacing ? (Stage)stage : kMovingAway;
}

bool DbProfileSwapLeftSomething(const DbProfileSwapPaths& a_paths) {
  return Exists(a_paths.szStaging) || Exists(a_paths.szBackup);
}

void DbProfileSwapRepair(const DbProfileSwapPaths& a_paths, DbProfileSwapLock* a_plock) {
  // Read before the staging folder goes: its name gone means the rename
  // into place was made.
  const bool replaced = a_plock->Read() == DbProfileSwapLock::kReplacing && !Exists(a_paths.szStaging) &&
                        IsFolder(a_paths.szUser);
  if (Exists(a_paths.szStaging)) {
    if (DeleteTree(a_paths.szStaging))
      OSLOGDBG(OS_LOG_INFO, "removed what an import that did not finish left...<%s>", a_paths.szStaging);
    else
      OSLOG(OS_LOG_ERROR, "OsFileDelete failed...<%s>", a_paths.szStaging);
  }
  if (IsFolder(a_paths.szBackup)) {
    if (replaced) {
      // The new folder was in place: the old one goes, as its import would
      // have removed it, and under the staging name for the same reason.
      if (rename(a_paths.szBackup, a_paths.szStaging) != 0 || !DeleteTree(a_paths.szStaging))
        OSLOG(OS_LOG_ERROR, "OsFileDelete failed...<%s>", a_paths.szBackup);
    } else if (Exists(a_paths.szUser) && HoldsSomething(a_paths.szUser)) {
      MoveAside(a_paths.szBackup);
    } else {
      BringBack(a_paths);
    }
  }
  if (a_plock->Read() != DbProfileSwapLock::kIdle && !IsFolder(a_paths.szBackup))
    a_plock->Mark(DbProfileSwapLock::kIdle);
}

EDBSTS DbProfileSwapIn(const DbProfileSwapPaths& a_paths, DbProfileSwapLock* a_plock) {
  EDBSTS sts = DB_STS_SUCCESS;
  if (!Exists(a_paths.szUser)) {
    // A user without profiles yet: nothing to keep, and a folder made
    // meanwhile is never replaced.
    if (Rename2(a_paths.szStaging, a_paths.szUser, RENAME_NOREPLACE) != 0 &&
        (!Refused(errno) || Exists(a_paths.szUser) || rename(a_paths.szStaging, a_paths.szUser) != 0)) {
      OSLOG(OS_LOG_PROGRAM, "OsFileMove failed...<%s> to <%s>", a_paths.szStaging, a_paths.szUser);
      sts = DB_STS_FAIL;
    } else {
      OsFileStep("import: staging to user folder");
      oscfgfiles::SyncFolderOf(a_paths.szUser);
    }
  } else {
    // A test stands in for a file system that cannot exchange by letting
    // this one-byte step write nothing.
    const bool asked = OsFileStep("import: exchange", 1) == 1;
    if (asked && Rename2(a_paths.szStaging, a_paths.szUser, RENAME_EXCHANGE) == 0) {
      OsFileStep("import: exchanged");
      oscfgfiles::SyncFolderOf(a_paths.szUser);
    } else if (asked && !Refused(errno)) {
      OSLOG(OS_LOG_PROGRAM, "OsFileMove failed...<%s> to <%s>", a_paths.szStaging, a_paths.szUser);
      sts = DB_STS_FAIL;
    } else {
      OSLOGDBG(OS_LOG_INFO, "the folders cannot be exchanged here, renamed one after the other...<%s>",
               a_paths.szUser);
      sts = SwapByRenames(a_paths, a_plock);
    }
  }
  // The staging name holds the old tree now, or what could not be swapped;
  // while the stage says the staging folder is going into place, its name
  // is what tells the repair whether it went, and it stays.
  if (Exists(a_paths.szStaging) && a_plock->Read() != DbProfileSwapLock::kReplacing &&
      !DeleteTree(a_paths.szStaging))
    OSLOG(OS_LOG_PROGRAM, "OsFileDelete failed...<%s>", a_paths.szStaging);
  if (sts == DB_STS_SUCCESS) OsFileStep("import: old tree removed");
  return sts;
}
