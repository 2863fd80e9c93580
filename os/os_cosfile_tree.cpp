// Deleting files and folder trees and setting permission bits.  The walks go
// folder by folder through descriptors (openat, unlinkat, fchmodat) and never
// follow a symbolic link: a link is removed or passed over as itself, so
// nothing outside the tree is ever touched.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_cosstring.h"

namespace {

bool IsDotOrDotDot(const char* a_szName) {
  return a_szName[0] == '.' && (a_szName[1] == 0 || (a_szName[1] == '.' && a_szName[2] == 0));
}

// The kind of an entry as itself: a symbolic link counts as a file.
EOSFILETYPE TypeOf(const struct stat& a_sb) {
  if (S_ISDIR(a_sb.st_mode)) return OS_FILETYPE_DIRECTORY;
  if (S_ISBLK(a_sb.st_mode) || S_ISFIFO(a_sb.st_mode) || S_ISSOCK(a_sb.st_mode)) return OS_FILETYPE_OTHER;
  return OS_FILETYPE_FILE;
}

// Opens a folder below a_iDirFd for walking; refuses a symbolic link.
DIR* OpenFolderAt(int a_iDirFd, const char* a_szName) {
  int fd = openat(a_iDirFd, a_szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return nullptr;
  DIR* dir = fdopendir(fd);
  if (!dir) close(fd);
  return dir;
}

// Empties the open folder bottom up; the first failure ends the walk.
EOSSTS EmptyFolder(DIR* a_pdir) {
  int dirFd = dirfd(a_pdir);
  while (struct dirent* entry = readdir(a_pdir)) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    struct stat sb;
    if (fstatat(dirFd, entry->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0) return OS_STS_FAIL;
    switch (TypeOf(sb)) {
      case OS_FILETYPE_DIRECTORY: {
        DIR* sub = OpenFolderAt(dirFd, entry->d_name);
        if (!sub) return OS_STS_FAIL;
        EOSSTS sts = EmptyFolder(sub);
        closedir(sub);
        if (sts != OS_STS_SUCCESS) return sts;
        if (unlinkat(dirFd, entry->d_name, AT_REMOVEDIR) != 0) {
          FILELOGDBG(OS_LOG_INFO, "RemoveDirectory failed...%s", entry->d_name);
          return OS_STS_FAIL;
        }
        break;
      }
      case OS_FILETYPE_FILE:
        if (unlinkat(dirFd, entry->d_name, 0) != 0) {
          FILELOGDBG(OS_LOG_INFO, "DeleteFile failed...%s", entry->d_name);
          return OS_STS_FAIL;
        }
        break;
      default:
        // Devices, FIFOs and sockets are not deleted.
        return OS_STS_FAIL;
    }
  }
  return OS_STS_SUCCESS;
}

// Sets the bits on every entry below the open folder before the folder
// itself; links are passed over.  The results of the entries are not used.
void ChmodBelow(DIR* a_pdir, mode_t a_mode) {
  int dirFd = dirfd(a_pdir);
  while (struct dirent* entry = readdir(a_pdir)) {
    if (IsDotOrDotDot(entry->d_name)) continue;
    struct stat sb;
    if (fstatat(dirFd, entry->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(sb.st_mode)) continue;
    if (S_ISDIR(sb.st_mode)) {
      DIR* sub = OpenFolderAt(dirFd, entry->d_name);
      if (!sub) continue;
      ChmodBelow(sub, a_mode);
      fchmod(dirfd(sub), a_mode);
      closedir(sub);
    } else {
      fchmodat(dirFd, entry->d_name, a_mode, AT_SYMLINK_NOFOLLOW);
    }
  }
}

// The name without trailing separators: "link/" would make the kernel
// follow the link, and a recursive operation must never follow one.
bool CopyWithoutTrailingSeparators(char* a_szName, size_t a_size, const char* a_szGiven) {
  if (strlen(a_szGiven) >= a_size) return false;
  COsString::SStrCpy(a_szName, a_size, a_szGiven);
  for (size_t len = strlen(a_szName); len && (a_szName[len - 1] == '/' || a_szName[len - 1] == '\\'); --len)
    a_szName[len - 1] = 0;
  return true;
}

}  // namespace

EOSSTS COsFile::Delete(const char* a_szFilename, EOSFILETYPE a_eosfiletype, EOSBOOL a_blRecursive,
                       bool a_blEveryMatch) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  if (a_blEveryMatch) {
    // The search resolves a name without wildcards to its real path, which
    // for a link is the folder it points at: such a name is its only match.
    if (!osfile::HasWildcards(a_szFilename)) {
      Delete(a_szFilename, a_eosfiletype, a_blRecursive, false);
      return OS_STS_SUCCESS;
    }
    std::unique_ptr<OsFileInfo> info(new (std::nothrow) OsFileInfo());
    if (!info) return OS_STS_FAIL;
    if (FindFirst(a_szFilename, info.get()) != OS_STS_SUCCESS) return OS_STS_SUCCESS;
    do {
      Delete(info->szAbsolutePath, a_eosfiletype, a_blRecursive, false);
    } while (FindNext(info.get()) == OS_STS_SUCCESS);
    FindClose(info.get());
    return OS_STS_SUCCESS;
  }
  if (strchr(a_szFilename, '*')) {
    FILELOGDBG(OS_LOG_INFO, "we don't support deleting with wildcards...");
    return OS_STS_BAD_ARGUMENT;
  }
  FILELOGDBG(OS_LOG_INFO, "Delete: <%s> %d %d", a_szFilename, (int)a_eosfiletype, (int)a_blRecursive);
  char name[OS_PATH_SIZE];
  if (!CopyWithoutTrailingSeparators(name, sizeof name, a_szFilename)) return OS_STS_BAD_ARGUMENT;
  a_szFilename = name;
  struct stat sb;
  if (lstat(a_szFilename, &sb) != 0 || a_eosfiletype == OS_FILETYPE_UNSPECIFIED || TypeOf(sb) != a_eosfiletype)
    return OS_STS_FAIL;
  if (a_eosfiletype == OS_FILETYPE_DIRECTORY) {
    if (a_blRecursive) {
      DIR* dir = OpenFolderAt(AT_FDCWD, a_szFilename);
      if (!dir) return OS_STS_FAIL;
      EOSSTS sts = EmptyFolder(dir);
      closedir(dir);
      if (sts != OS_STS_SUCCESS) return sts;
    }
    if (rmdir(a_szFilename) != 0) {
      FILELOGDBG(OS_LOG_INFO, "RemoveDirectory failed...%s", a_szFilename);
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }
  if (a_eosfiletype == OS_FILETYPE_FILE) {
    if (unlink(a_szFilename) != 0) {
      FILELOGDBG(OS_LOG_INFO, "DeleteFile failed...%s", a_szFilename);
      return OS_STS_FAIL;
    }
    return OS_STS_SUCCESS;
  }
  return OS_STS_FAIL;
}

EOSSTS COsFile::SetFileAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess, bool a_blRecursive, int) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_BAD_ARGUMENT;
  }
  char name[OS_PATH_SIZE];
  if (!CopyWithoutTrailingSeparators(name, sizeof name, a_szFilename)) return OS_STS_BAD_ARGUMENT;

  // A pattern stands for its first match.
  if (osfile::HasWildcards(name)) {
    std::unique_ptr<OsFileInfo> info(new (std::nothrow) OsFileInfo());
    if (!info) return OS_STS_FAIL;
    EOSSTS found = FindFirst(name, info.get());
    if (found == OS_STS_SUCCESS) COsString::SStrCpy(name, sizeof name, info->szAbsolutePath);
    FindClose(info.get());
    if (found != OS_STS_SUCCESS) {
      FILELOG(OS_LOG_ERROR, "Can't find file to set its access: %s", a_szFilename);
      return OS_STS_FILE_NOT_FOUND;
    }
  }
  struct stat sb;
  if (lstat(name, &sb) != 0) {
    FILELOG(OS_LOG_ERROR, "Can't find file to set its access: %s", a_szFilename);
    return OS_STS_FILE_NOT_FOUND;
  }
  mode_t mode;
  if (a_eosfileaccess == OS_FILEACCESS_READ) mode = 0444;
  else if (a_eosfileaccess == OS_FILEACCESS_READWRITE) mode = 0770;
  else {
    FILELOGDBG(OS_LOG_INFO, "Invalid file access for SetFileAccess: %d", (int)a_eosfileaccess);
    return OS_STS_BAD_ARGUMENT;
  }
  if (S_ISLNK(sb.st_mode)) {
    FILELOGDBG(OS_LOG_INFO, "SetFileAccess does not follow a symbolic link...<%s>", name);
    return OS_STS_FAIL;
  }
  if (S_ISDIR(sb.st_mode)) {
    DIR* dir = OpenFolderAt(AT_FDCWD, name);
    if (!dir) return OS_STS_FAIL;
    if (a_blRecursive) ChmodBelow(dir, mode);
    int rc = fchmod(dirfd(dir), mode);
    closedir(dir);
    return rc == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
  return fchmodat(AT_FDCWD, name, mode, AT_SYMLINK_NOFOLLOW) == 0 ? OS_STS_SUCCESS : OS_STS_FAIL;
}

// Adds or removes the owner's and group's bits; the bits of others stay.
EOSSTS COsFile::SetAccess(const char* a_szFilename, EOSFILEACCESS a_eosfileaccess) {
  if (!a_szFilename) {
    FILELOG(OS_LOG_ERROR, "a_szFilename is null...");
    return OS_STS_FAIL;
  }
  struct stat sb;
  if (stat(a_szFilename, &sb) != 0) {
    FILELOGDBG(OS_LOG_INFO, "file not found...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  const mode_t read = S_IRUSR | S_IRGRP;
  const mode_t write = S_IWUSR | S_IWGRP;
  const mode_t exec = S_IXUSR | S_IXGRP;
  mode_t mode = sb.st_mode & 07777;
  switch (a_eosfileaccess) {
    case OS_FILEACCESS_READ: mode = (mode | read) & ~write; break;
    case OS_FILEACCESS_WRITE: mode = (mode | write) & ~read; break;
    case OS_FILEACCESS_READWRITE: mode |= read | write; break;
    case OS_FILEACCESS_EXECUTE: mode |= exec; break;
    default:
      FILELOG(OS_LOG_PROGRAM, "unrecognized a_eosfileaccess...%d", (int)a_eosfileaccess);
      return OS_STS_FAIL;
  }
  if (chmod(a_szFilename, mode) != 0) {
    FILELOGDBG(OS_LOG_INFO, "chmod failed...<%s>", a_szFilename);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}
