// Byte-range locks owned by the open file (open-file-description locks)
// rather than by the process.  Where two objects of one process must
// exclude each other, as two device facades of one scanner must, process
// locks would grant both; these refuse the second, and they still conflict
// with the process locks of other programs.
#include <fcntl.h>

#include <cerrno>

#include "os/os_cosfile.h"
#include "os/os_cosfile_impl.h"
#include "os/os_costime.h"

namespace {

const int kLockStepMs = 10;

int SetOpenFileLock(int a_fd, short a_type, unsigned long a_u64Offset, unsigned long a_u64Region) {
  struct flock fl = {};
  fl.l_type = a_type;
  fl.l_whence = SEEK_SET;
  fl.l_start = (off_t)a_u64Offset;
  fl.l_len = (off_t)a_u64Region;
  return fcntl(a_fd, F_OFD_SETLK, &fl);
}

// The descriptor of an open file object, or -1 after logging why not.
int OpenDescriptor(OsFileState* a_st, unsigned long a_u64Region) {
  if (!a_st->pfile) {
    FILELOG(OS_LOG_ERROR, "Need to open a file first...");
    return -1;
  }
  if (a_u64Region == 0) {
    FILELOG(OS_LOG_ERROR, "a_sizetRegion must be greater than zero...");
    return -1;
  }
  return fileno(a_st->pfile);
}

}  // namespace

EOSSTS COsFile::LockOpenFile(unsigned long a_u64Offset, unsigned long a_u64Region, int a_iTimeoutMs,
                             const char* a_szName, bool a_blLogWhenHeld) {
  FILE_BODY_OR(OS_STS_FAIL);
  int fd = OpenDescriptor(m_posfileimpl->m_pstate, a_u64Region);
  if (fd < 0) return OS_STS_FAIL;
  long long deadline = OsTimeMonotonicMs() + (a_iTimeoutMs > 0 ? a_iTimeoutMs : 0);
  for (;;) {
    int rc = SetOpenFileLock(fd, F_WRLCK, a_u64Offset, a_u64Region);
    // Open for reading only: a read lock shares with readers and still
    // keeps a writer out.
    if (rc != 0 && errno == EBADF) rc = SetOpenFileLock(fd, F_RDLCK, a_u64Offset, a_u64Region);
    if (rc == 0) return OS_STS_SUCCESS;
    if (errno != EAGAIN && errno != EACCES) {
      FILELOGDBG(OS_LOG_INFO, "We have a problem...");
      return OS_STS_FAIL;
    }
    if (OsTimeMonotonicMs() >= deadline) {
      if (a_blLogWhenHeld) FILELOGDBG(OS_LOG_INFO, "File is already locked...<%s>", a_szName ? a_szName : "(not specified)");
      return OS_STS_BUSY;
    }
    COsTime::Sleep(kLockStepMs);
  }
}

EOSSTS COsFile::UnlockOpenFile(unsigned long a_u64Offset, unsigned long a_u64Region) {
  FILE_BODY_OR(OS_STS_FAIL);
  int fd = OpenDescriptor(m_posfileimpl->m_pstate, a_u64Region);
  if (fd < 0) return OS_STS_FAIL;
  SetOpenFileLock(fd, F_UNLCK, a_u64Offset, a_u64Region);
  return OS_STS_SUCCESS;
}
