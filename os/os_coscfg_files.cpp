// File and child-process operations of the configuration sources that the
// file and thread classes do not offer in the form needed here.
#include "os/os_coscfgfiles.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"

extern char** environ;

namespace oscfgfiles {

bool CutLastComponent(char* a_szPath) {
  char* slash = strrchr(a_szPath, '/');
  if (!slash) return false;
  *slash = 0;
  return true;
}

const char* LastComponent(const char* a_szPath) {
  const char* slash = strrchr(a_szPath, '/');
  return slash ? slash + 1 : a_szPath;
}

// The kernel reports the mask in /proc; asking umask() would change it for a
// moment, which other threads creating files would see.
mode_t CurrentUmask() {
  FILE* f = fopen("/proc/self/status", "re");
  mode_t mask = 022;
  if (!f) return mask;
  char line[256];
  while (fgets(line, sizeof line, f)) {
    if (strncmp(line, "Umask:", 6) == 0) {
      mask = (mode_t)strtoul(line + 6, nullptr, 8);
      break;
    }
  }
  fclose(f);
  return mask;
}

bool ReadWholeFile(const char* a_szPath, std::string* a_pText) {
  a_pText->clear();
  // Only a regular file has a whole (the files of /proc are regular too):
  // a FIFO put in a file's place must not hold the reader.
  int fd = OsFileOpenRegular(a_szPath, O_RDONLY, 0);
  if (fd < 0) return false;
  char buffer[65536];
  ssize_t n;
  bool ok = true;
  try {
    while ((n = read(fd, buffer, sizeof buffer)) != 0) {
      if (n < 0) {
        if (errno == EINTR) continue;
        ok = false;
        break;
      }
      a_pText->append(buffer, (size_t)n);
    }
  } catch (...) {
    ok = false;
  }
  close(fd);
  return ok;
}

static bool WriteAll(int a_fd, const char* a_pData, size_t a_length) {
  while (a_length) {
    ssize_t n = write(a_fd, a_pData, a_length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    a_pData += n;
    a_length -= (size_t)n;
  }
  return true;
}

mode_t ReplacementMode(const char* a_szPath, mode_t a_newMode) {
  struct stat st;
  if (lstat(a_szPath, &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  return a_newMode & 0777 & ~CurrentUmask();
}

// The temporary file in the name's own folder (the path up to its last
// '/', as the rename reads it), held until it is closed so that a sweep
// never takes it; -1 when it cannot be made.
static int OpenReplacement(const char* a_szPath, std::string* a_ptemporary) {
  const char* slash = strrchr(a_szPath, '/');
  try {
    a_ptemporary->assign(a_szPath, slash ? (size_t)(slash - a_szPath + 1) : 0);
    a_ptemporary->append(OS_FILE_TEMPORARY_PREFIX "XXXXXX");
  } catch (...) {
    return -1;
  }
  return OsFileMakeHeldTemporary(&(*a_ptemporary)[0], 0);
}

bool SyncFolderOf(const char* a_szPath) {
  std::string folder;
  const char* slash = strrchr(a_szPath, '/');
  try {
    folder = slash ? std::string(a_szPath, slash == a_szPath ? 1 : (size_t)(slash - a_szPath)) : std::string(".");
  } catch (...) {
    return false;
  }
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  // Some file systems cannot sync a folder: their renames are as durable
  // as they make them.
  bool synced = fsync(fd) == 0 || errno == EINVAL || errno == EROFS;
  close(fd);
  return synced;
}

WriteResult ReplaceWholeFile(const char* a_szPath, mode_t a_newMode, const std::function<bool(int a_fd)>& a_write,
                             FolderSync a_sync) {
  std::string temporary;
  const int fd = OpenReplacement(a_szPath, &temporary);
  if (fd < 0) return kNoTemporary;
  OsFileStep("replace: temporary made");
  const bool written = a_write(fd) && fchmod(fd, ReplacementMode(a_szPath, a_newMode)) == 0 && fsync(fd) == 0;
  if (!written) {
    unlink(temporary.c_str());
    close(fd);
    return kShortWrite;
  }
  OsFileStep("replace: written");
  // The temporary stays held until the rename has given it the name, but
  // by a descriptor that reads only: the writing one is closed before the
  // rename, so that a folder watcher sees the file's one write end under
  // the temporary's name, never a second one under the name it replaces.
  int hold = open(temporary.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (hold >= 0 && OsFileHold(hold, temporary.c_str(), true)) {
    close(fd);
  } else {
    if (hold >= 0) close(hold);
    hold = fd;
  }
  if (rename(temporary.c_str(), a_szPath) != 0) {
    unlink(temporary.c_str());
    close(hold);
    return kNotRenamed;
  }
  close(hold);
  OsFileStep("replace: renamed");
  if (a_sync == FolderSync::kYes) SyncFolderOf(a_szPath);
  return kWritten;
}

WriteResult WriteWholeFile(const char* a_szPath, const std::string& a_text, mode_t a_newMode, FolderSync a_sync) {
  return WriteWholeFile(a_szPath, a_text.data(), a_text.size(), a_newMode, a_sync);
}

WriteResult WriteWholeFile(const char* a_szPath, const char* a_pData, size_t a_length, mode_t a_newMode,
                           FolderSync a_sync) {
  return ReplaceWholeFile(
      a_szPath, a_newMode, [=](int a_fd) { return WriteAll(a_fd, a_pData, a_length); }, a_sync);
}

bool ModificationTime(const char* a_szPath, struct timespec* a_ptime) {
  struct stat st;
  if (stat(a_szPath, &st) != 0) return false;
  *a_ptime = st.st_mtim;
  return true;
}

static bool WaitForChild(pid_t a_pid, int a_iTicks) {
  for (int i = 0; i < a_iTicks; ++i) {
    if (waitpid(a_pid, nullptr, WNOHANG) == a_pid) return true;
    COsTime::Sleep(10);
  }
  return false;
}

// A child that does not end by itself is stopped: SIGTERM, a bounded wait,
// then SIGKILL.
static void ReapChild(pid_t a_pid) {
  if (WaitForChild(a_pid, 200)) return;
  kill(a_pid, SIGTERM);
  if (WaitForChild(a_pid, 100)) return;
  kill(a_pid, SIGKILL);
  waitpid(a_pid, nullptr, 0);
}

bool FirstLineOfProgram(const char* const* a_pszArgv, char* a_szLine, unsigned long a_u32Size) {
  a_szLine[0] = 0;
  int pipefd[2];
  if (pipe2(pipefd, O_CLOEXEC) != 0) return false;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  // As COsThread::Spawn does: the child gets its standard descriptors only.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid;
  int rc = posix_spawn(&pid, a_pszArgv[0], &actions, nullptr, const_cast<char* const*>(a_pszArgv), environ);
  posix_spawn_file_actions_destroy(&actions);
  close(pipefd[1]);
  if (rc != 0) {
    close(pipefd[0]);
    return false;
  }
  std::string output;
  struct pollfd pfd = {pipefd[0], POLLIN, 0};
  char buffer[512];
  while (output.size() < a_u32Size && output.find('\n') == std::string::npos) {
    int ready = poll(&pfd, 1, 5000);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) break;
    ssize_t n = read(pipefd[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    output.append(buffer, (size_t)n);
  }
  close(pipefd[0]);
  ReapChild(pid);
  size_t end = output.find_first_of("\r\n");
  if (end != std::string::npos) output.resize(end);
  if (output.size() >= a_u32Size) output.resize(a_u32Size - 1);
  memcpy(a_szLine, output.c_str(), output.size() + 1);
  return !output.empty();
}

}  // namespace oscfgfiles
