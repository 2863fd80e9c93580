// Files named from outside: replaced whole by a rename, read only when
// regular, never waited on.
#include "os/os_cosfile_hostfile.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"

// Both the write and the read path refuse a null or empty name before any system call; the writer
// asks here first, then leaves the work to WriteWholeFile.
bool OsFileMayReplace(const char* a_szPath) {
  if (!a_szPath || !a_szPath[0]) {
    OSLOG(OS_LOG_ERROR, "no file name...");
    return false;
  }
  struct stat sb;
  // lstat examines a link itself; stat would follow it and refuse a link that leads to a folder.
  if (lstat(a_szPath, &sb) != 0) {
    // ENOENT also means a missing parent folder, so true does not promise that the write succeeds.
    if (errno == ENOENT) return true;
    OSLOG(OS_LOG_ERROR, "cannot look at the file...%d <%s>", errno, a_szPath);
    return false;
  }
  if (S_ISREG(sb.st_mode) || S_ISLNK(sb.st_mode)) return true;
  OSLOG(OS_LOG_ERROR, "not a regular file...<%s>", a_szPath);
  return false;
}

EOSSTS OsFileReplaceWhole(const char* a_szPath, const std::string& a_text) {
  if (!OsFileMayReplace(a_szPath)) return OS_STS_FAIL;
  const oscfgfiles::WriteResult result =
      oscfgfiles::WriteWholeFile(a_szPath, a_text, 0644);
  if (result == oscfgfiles::kWritten) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "Write failed...%d <%s>", (int)result, a_szPath);
  return OS_STS_FAIL;
}

int OsFileOpenRegularForRead(const char* a_szPath) {
  if (!a_szPath || !a_szPath[0]) {
    OSLOG(OS_LOG_ERROR, "no file name...");
    return -1;
  }
  const int fd = OsFileOpenRegular(a_szPath, O_RDONLY, 0);
  if (fd >= 0) return fd;
  // Tests the errno left by OsFileOpenRegular, so no other call may come between; it selects only
  // the message.
  if (errno == ENXIO || errno == EISDIR)
    OSLOG(OS_LOG_ERROR, "not a regular file...<%s>", a_szPath);
  else
    OSLOG(OS_LOG_ERROR, "Open failed...%d <%s>", errno, a_szPath);
  return -1;
}
