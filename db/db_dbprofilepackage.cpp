// The descriptor work of profile packages.  Entries of a package are made
// component by component below the staging folder's descriptor, so that no
// path of a package, and no link met on the way, leads anywhere else.
#include "db/db_dbprofilepackage.h"

#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "os/os_cosfile.h"
#include "os/os_cosxml_chars.h"

namespace {

const unsigned long kCopyBlock = 256 * 1024;

// The kernel copies without a round trip through the process; where it
// cannot (another file system, an old kernel), reads and writes do.
bool CopyByKernel(int a_iFrom, unsigned long* a_pu64Offset, int a_iTo, unsigned long a_u64Left, long* a_plCopied) {
  loff_t offset = (loff_t)*a_pu64Offset;
  ssize_t n = copy_file_range(a_iFrom, &offset, a_iTo, nullptr, a_u64Left, 0);
  if (n < 0) return false;
  *a_pu64Offset = (unsigned long)offset;
  *a_plCopied = (long)n;
  return true;
}

bool CopyByBuffer(int a_iFrom, unsigned long a_u64Offset, int a_iTo, unsigned long a_u64Bytes,
                  unsigned long* a_pu64Copied) {
  static thread_local char s_buffer[kCopyBlock];
  while (*a_pu64Copied < a_u64Bytes) {
    unsigned long want = a_u64Bytes - *a_pu64Copied;
    if (want > kCopyBlock) want = kCopyBlock;
    ssize_t got = pread(a_iFrom, s_buffer, want, (off_t)(a_u64Offset + *a_pu64Copied));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    if (!OsFileWriteAll(a_iTo, s_buffer, (unsigned long)got)) return false;
    *a_pu64Copied += (unsigned long)got;
  }
  return true;
}

// The components of a safe path, in order.
template <class Visit>
bool ForEachComponent(const char* a_szPath, Visit a_visit) {
  std::string path(a_szPath);
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    if (!a_visit(path.substr(start, end - start), end == path.size())) return false;
    start = end + 1;
  }
  return true;
}

// Opens a folder below a descriptor without following a link.
int OpenFolderAt(int a_iDirFd, const char* a_szName) {
  return openat(a_iDirFd, a_szName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

// The descriptor of the folder that holds the last component, with the
// folders on the way made when asked; the last component goes to a_leaf.
int OpenParent(int a_iRootFd, const char* a_szPath, bool a_blMake, std::string* a_pleaf) {
  int fd = fcntl(a_iRootFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return -1;
  bool ok = ForEachComponent(a_szPath, [&](const std::string& a_name, bool a_blLast) {
    if (a_blLast) {
      *a_pleaf = a_name;
      return true;
    }
    if (a_blMake && mkdirat(fd, a_name.c_str(), 0755) != 0 && errno != EEXIST) return false;
    int next = OpenFolderAt(fd, a_name.c_str());
    close(fd);
    fd = next;
    return fd >= 0;
  });
  if (!ok && fd >= 0) close(fd);
  return ok ? fd : -1;
}

}  // namespace

bool DbPackageCopy(int a_iFrom, unsigned long a_u64Offset, int a_iTo, unsigned long a_u64Bytes,
                   unsigned long* a_pu64Copied) {
  *a_pu64Copied = 0;
  unsigned long offset = a_u64Offset;
  while (*a_pu64Copied < a_u64Bytes) {
    long copied = 0;
    if (!CopyByKernel(a_iFrom, &offset, a_iTo, a_u64Bytes - *a_pu64Copied, &copied)) {
      if (errno == EINTR) continue;
      return CopyByBuffer(a_iFrom, a_u64Offset, a_iTo, a_u64Bytes, a_pu64Copied);
    }
    if (copied == 0) return true;
    *a_pu64Copied += (unsigned long)copied;
  }
  return true;
}

bool DbPackageIsCarriedName(const char* a_szName) {
  // A carriage return is read as a line feed by an XML reader, and the
  // dialect decodes no character reference that could say it otherwise.
  if (!OsFileIsSafeComponent(a_szName) || strchr(a_szName, '\r')) return false;
  const size_t length = strlen(a_szName);
  return OsXmlCharsCleanLength(a_szName, length) == length;
}

bool DbPackageIsOurTemporary(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return fnmatch(OS_FILE_TEMPORARY_PREFIX "??????", slash ? slash + 1 : a_szPath, 0) == 0;
}

bool DbPackageIsSafePath(const char* a_szPath) {
  if (!a_szPath || !a_szPath[0] || a_szPath[0] == '/' || strchr(a_szPath, '\\')) return false;
  return ForEachComponent(a_szPath,
                          [](const std::string& a_name, bool) { return DbPackageIsCarriedName(a_name.c_str()); });
}

bool DbPackageMakeDirectory(int a_iRootFd, const char* a_szPath) {
  if (!DbPackageIsSafePath(a_szPath)) return false;
  std::string leaf;
  int parent = OpenParent(a_iRootFd, a_szPath, true, &leaf);
  if (parent < 0) return false;
  bool ok = mkdirat(parent, leaf.c_str(), 0755) == 0 || errno == EEXIST;
  int made = ok ? OpenFolderAt(parent, leaf.c_str()) : -1;
  close(parent);
  if (made < 0) return false;
  close(made);
  return true;
}

int DbPackageCreateFile(int a_iRootFd, const char* a_szPath) {
  if (!DbPackageIsSafePath(a_szPath)) return -1;
  std::string leaf;
  int parent = OpenParent(a_iRootFd, a_szPath, false, &leaf);
  if (parent < 0) return -1;
  int fd = openat(parent, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
  close(parent);
  return fd;
}
