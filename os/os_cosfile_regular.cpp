// Opening a file that a name from outside designates without waiting on
// it: only a regular file is ever used.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "os/os_cosfile.h"

int OsFileOpenRegularAt(int a_iFolderFd, const char* a_szName, int a_iFlags, unsigned int a_u32Mode) {
  if (!a_szName) {
    errno = EINVAL;
    return -1;
  }
  // Without O_NONBLOCK the open of a FIFO waits for its other end, and that
  // of a serial line for its carrier: whoever planted one there would hold
  // the caller for as long as they like.
  int fd = openat(a_iFolderFd, a_szName, a_iFlags | O_CLOEXEC | O_NONBLOCK | O_NOCTTY, (mode_t)a_u32Mode);
  if (fd < 0) return -1;
  struct stat sb = {};
  if (fstat(fd, &sb) != 0 || !S_ISREG(sb.st_mode)) {
    int err = S_ISDIR(sb.st_mode) ? EISDIR : ENXIO;
    close(fd);
    errno = err;
    return -1;
  }
  // Reads and writes of a regular file never wait anyway; the flag goes so
  // that the descriptor behaves as any other the layer hands out.
  int flags = fcntl(fd, F_GETFL);
  if (flags >= 0) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return fd;
}

int OsFileOpenRegular(const char* a_szName, int a_iFlags, unsigned int a_u32Mode) {
  return OsFileOpenRegularAt(AT_FDCWD, a_szName, a_iFlags, a_u32Mode);
}
