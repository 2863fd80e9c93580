#include "db/id/rule/db_rule_sound.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace dbrule::sound {

namespace {

// A RIFF/WAVE header needs at least these bytes.
const unsigned long kHeaderBytes = 12;

// The folder's own resolved path, so that a resolved file can be compared
// with it.
bool RealFolder(const char* a_szFolder, char (&a_szReal)[PATH_MAX]) {
  return a_szFolder && a_szFolder[0] && realpath(a_szFolder, a_szReal) != nullptr;
}

// Whether the resolved file lies directly in the resolved folder.
bool IsDirectlyIn(const char* a_szResolved, const char* a_szFolder) {
  char real[PATH_MAX];
  if (!RealFolder(a_szFolder, real)) return false;
  size_t length = strlen(real);
  return strncmp(a_szResolved, real, length) == 0 && a_szResolved[length] == '/' &&
         !strchr(a_szResolved + length + 1, '/');
}

// A regular, non-empty RIFF/WAVE file within the size limit, read through a
// descriptor that does not follow a link.
bool IsWave(const char* a_szPath) {
  int fd = open(a_szPath, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  struct stat sb;
  char header[kHeaderBytes];
  bool ok = fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode) && (unsigned long)sb.st_size >= kHeaderBytes &&
            (unsigned long)sb.st_size <= kMaxSoundBytes && read(fd, header, sizeof header) == (ssize_t)sizeof header &&
            memcmp(header, "RIFF", 4) == 0 && memcmp(header + 8, "WAVE", 4) == 0;
  close(fd);
  return ok;
}

bool SameFile(const char* a_szA, const char* a_szB) {
  struct stat a;
  struct stat b;
  return stat(a_szA, &a) == 0 && stat(a_szB, &b) == 0 && a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Copies the bytes of the source, a regular file reached without a link,
// to the descriptor.
bool CopyBytes(const char* a_szSource, int a_iTo) {
  int in = open(a_szSource, O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (in < 0) return false;
  struct stat sb;
  bool ok = fstat(in, &sb) == 0 && S_ISREG(sb.st_mode);
  char buffer[65536];
  while (ok) {
    ssize_t got = read(in, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got == 0) break;
    ok = got > 0 && OsFileWriteAll(a_iTo, buffer, (unsigned long)got);
  }
  close(in);
  return ok;
}

}  // namespace

bool Join(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder, const char* a_szName) {
  return COsString::SStrPrintf(a_szPath, a_u32Size, "%s/%s", a_szFolder, a_szName) >= 0;
}

const char* LastComponent(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return slash ? slash + 1 : a_szPath;
}

bool SoundsFolder(const char* a_szProfileFolder, char* a_szFolder, unsigned long a_u32Size) {
  if (!a_szProfileFolder || !a_szProfileFolder[0]) return false;
  return Join(a_szFolder, a_u32Size, a_szProfileFolder, "sounds");
}

bool ResolveSound(const char* a_szText, const char* a_szUserFolder, const char* a_szInstalledFolder, char* a_szResolved,
                  unsigned long a_u32Size) {
  if (!a_szText || !a_szText[0] || !a_szUserFolder) return false;
  char candidate[OS_PATH_SIZE];
  bool bare = !strchr(a_szText, '/') && !strchr(a_szText, '\\');
  if (bare) {
    if (!OsFileIsSafeComponent(a_szText) || !Join(candidate, sizeof candidate, a_szUserFolder, a_szText))
      return false;
  } else {
    COsFile::PathSet(candidate, sizeof candidate, a_szText);
    if (!candidate[0]) return false;
  }
  struct stat sb;
  char real[PATH_MAX];
  if (lstat(candidate, &sb) != 0 || S_ISLNK(sb.st_mode) || !realpath(candidate, real)) return false;
  bool inside =
      IsDirectlyIn(real, a_szUserFolder) || (!bare && a_szInstalledFolder && IsDirectlyIn(real, a_szInstalledFolder));
  if (!inside || !IsWave(real)) {
    OSLOGDBG(OS_LOG_INFO, "multifeed sound refused...<%s>", a_szText);
    return false;
  }
  if (strlen(real) >= a_u32Size) return false;
  COsString::SStrCpy(a_szResolved, a_u32Size, real);
  return true;
}

EOSSTS CopySound(const char* a_szResolved, const char* a_szFolder, char* a_szTarget, unsigned long a_u32Size) {
  if (!Join(a_szTarget, a_u32Size, a_szFolder, LastComponent(a_szResolved))) return OS_STS_BUFFER_TOO_SMALL;
  if (SameFile(a_szResolved, a_szTarget)) return OS_STS_SUCCESS;
  // Replaced whole as every file the system rewrites: a copy that replaces
  // the user's file keeps its permission bits, a new one is 0644 within
  // the umask.
  const oscfgfiles::WriteResult written =
      oscfgfiles::ReplaceWholeFile(a_szTarget, 0644, [&](int a_fd) { return CopyBytes(a_szResolved, a_fd); });
  if (written != oscfgfiles::kWritten) {
    OSLOG(OS_LOG_ERROR, "multifeed sound not copied...<%s>", a_szTarget);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

}  // namespace dbrule::sound
