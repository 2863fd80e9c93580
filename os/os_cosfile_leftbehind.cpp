// What a writer killed at any instant leaves behind: its temporary files,
// and the shared files of named objects whose users all died.  A live
// writer holds its file by an open-file-description lock on one byte far
// past any content (the hold byte), from the file's creation until it is
// renamed or removed; a sweep removes only files whose hold byte it can
// lock, so it never takes a live writer's file, of this process or of
// another in any PID namespace, and needs no process number.  The hold
// byte lies where no reader's or writer's range lock reaches (they lock
// from byte 0), so holding it changes nothing for them.
#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"

namespace {

const off_t kHoldByte = LLONG_MAX - 1;

int LockHoldByte(int a_iFd, short a_type) {
  struct flock fl = {};
  fl.l_type = a_type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kHoldByte;
  fl.l_len = 1;
  return fcntl(a_iFd, F_OFD_SETLK, &fl);
}

bool SameFile(const struct stat& a_one, const struct stat& a_two) {
  return a_one.st_dev == a_two.st_dev && a_one.st_ino == a_two.st_ino;
}

bool MatchesOne(const char* a_szName, const char* const* a_pszPatterns, unsigned long a_u32Count) {
  for (unsigned long i = 0; i < a_u32Count; i++)
    if (a_pszPatterns[i] && a_pszPatterns[i][0] && fnmatch(a_pszPatterns[i], a_szName, 0) == 0) return true;
  return false;
}

// Removes one entry when nobody holds it: its hold byte locked without
// waiting, then the name checked to lead to the locked file still, so
// that a file put under the name meanwhile is left alone.  With
// a_blOnlyEmpty a file with bytes in it stays.
bool RemoveUnheld(int a_iFolderFd, const char* a_szName, bool a_blOnlyEmpty) {
  int fd = openat(a_iFolderFd, a_szName, O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) return false;
  bool removed = false;
  struct stat held, named;
  if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && (!a_blOnlyEmpty || held.st_size == 0) &&
      LockHoldByte(fd, F_WRLCK) == 0 &&
      fstatat(a_iFolderFd, a_szName, &named, AT_SYMLINK_NOFOLLOW) == 0 && SameFile(held, named))
    removed = unlinkat(a_iFolderFd, a_szName, 0) == 0;
  close(fd);
  return removed;
}

}  // namespace

bool OsFileHold(int a_iFd, const char* a_szPath, bool a_blShared) {
  if (a_iFd < 0 || !a_szPath) return false;
  if (LockHoldByte(a_iFd, a_blShared ? F_RDLCK : F_WRLCK) != 0) return false;
  // A sweep that took the name between its creation and this lock has
  // removed it, or is about to: the caller makes another.
  struct stat held, named;
  return fstat(a_iFd, &held) == 0 && held.st_nlink > 0 && lstat(a_szPath, &named) == 0 && SameFile(held, named);
}

int OsFileMakeHeldTemporary(char* a_szTemplate, int a_iFlags) {
  if (!a_szTemplate) return -1;
  const size_t length = strlen(a_szTemplate);
  if (length < 6 || strcmp(a_szTemplate + length - 6, "XXXXXX") != 0) {
    errno = EINVAL;
    return -1;
  }
  for (int attempt = 0; attempt < 16; attempt++) {
    memcpy(a_szTemplate + length - 6, "XXXXXX", 6);
    int fd = mkostemp(a_szTemplate, a_iFlags | O_CLOEXEC);
    if (fd < 0) return -1;
    // Shared, so that the writer may hold it by a second descriptor too.
    if (OsFileHold(fd, a_szTemplate, true)) return fd;
    close(fd);
  }
  errno = EBUSY;
  return -1;
}

namespace {

int Sweep(const char* a_szFolder, const char* const* a_pszPatterns, unsigned long a_u32Count, bool a_blOnlyEmpty) {
  if (!a_szFolder || !a_pszPatterns) return 0;
  int folderFd = open(a_szFolder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (folderFd < 0) return 0;
  int scanFd = fcntl(folderFd, F_DUPFD_CLOEXEC, 0);
  DIR* dir = scanFd >= 0 ? fdopendir(scanFd) : nullptr;
  if (!dir) {
    if (scanFd >= 0) close(scanFd);
    close(folderFd);
    return 0;
  }
  int removed = 0;
  while (struct dirent* entry = readdir(dir)) {
    if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN) continue;
    if (!MatchesOne(entry->d_name, a_pszPatterns, a_u32Count)) continue;
    if (RemoveUnheld(folderFd, entry->d_name, a_blOnlyEmpty)) {
      removed++;
      FILELOGDBG(OS_LOG_INFO, "removed what a writer that died left...<%s/%s>", a_szFolder,
                 OsFileLogName(entry->d_name).c_str());
    }
  }
  closedir(dir);
  close(folderFd);
  return removed;
}

}  // namespace

int OsFileSweepLeftBehind(const char* a_szFolder, const char* const* a_pszPatterns, unsigned long a_u32Count) {
  return Sweep(a_szFolder, a_pszPatterns, a_u32Count, false);
}

// A reserved file is emptied by nobody: once it has bytes, a rename has put
// its writer's product under the name, which stays.
int OsFileSweepUnfilled(const char* a_szFolder, const char* const* a_pszPatterns, unsigned long a_u32Count) {
  return Sweep(a_szFolder, a_pszPatterns, a_u32Count, true);
}

int OsFileSweepTemporaries(const char* a_szFolder) {
  static const char* const s_aszPattern[] = {OS_FILE_TEMPORARY_PREFIX "??????"};
  return OsFileSweepLeftBehind(a_szFolder, s_aszPattern, 1);
}

int OsFileSweepLogTemporaries(const char* a_szLogFolder) {
  static const char* const s_aszPatterns[] = {OS_FILE_PACKAGE_COPY "??????", OS_FILE_PACKAGE_PROXY "??????",
                                              OS_FILE_DECOMPRESSED_IMAGE "??????"};
  return OsFileSweepLeftBehind(a_szLogFolder, s_aszPatterns, sizeof s_aszPatterns / sizeof s_aszPatterns[0]);
}
