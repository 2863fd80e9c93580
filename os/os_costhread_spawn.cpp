// One child process per thread object: start it with an argument vector,
// read its output raw or by lines, wait for it and stop it.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_costime.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhreadimpl.h"

// Starts a child process with posix_spawnp, keeps its pid in the implementation object, and lets
// the owner read its output, wait for it and stop it. A pid of 0 means no child. The status
// queries first try to reap the child, so asking about it can also record its exit code and clear
// the pid. Input, output and cancel pipes exist only when Spawn was given the pipes flag. They
// outlive the child, so output still in the pipe can be read after it has ended. The line reader
// keeps its own buffer between calls, and the next Spawn drops it.
extern char** environ;

namespace {

const unsigned long kLineBufferSize = 65536;
// A button program gets up to 16 arguments after its path: the vector holds
// the path, those and the null.
const int kMaxArgs = 17;



// Leaves -1 behind, the mark for no descriptor that the readers test. A second close of the same
// end therefore does nothing and cannot hit a number that has since been reused.
void CloseFd(int* a_piFd) {
  if (*a_piFd >= 0) close(*a_piFd);
  *a_piFd = -1;
}

// A close-on-exec pipe whose ends are not among the standard descriptors,
// so that the child's dup2 onto 0, 1 and 2 always makes a fresh copy.
bool MakePipe(int a_ai[2]) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  // If our own descriptor 0 is closed, pipe2 may return 0 and 3. The 0 is then copied to the
  // lowest free number from 3 up, here 4, and the original is closed.
  for (int i = 0; i < 2; ++i) {
    if (fds[i] > 2) {
      a_ai[i] = fds[i];
      continue;
    }
    a_ai[i] = fcntl(fds[i], F_DUPFD_CLOEXEC, 3);
    close(fds[i]);
  }
  // A failed fcntl has left -1 in its slot, so the clean-up closes just the end that exists and
  // leaves both at -1.
  if (a_ai[0] >= 0 && a_ai[1] >= 0) return true;
  CloseFd(&a_ai[0]);
  CloseFd(&a_ai[1]);
  return false;
}

// The child has ended but is not reaped yet (or is still running): true
// while it is our child.  Looks without reaping, so that its exit status
// stays for the queries that record it.
bool ChildStartedOrEnded(pid_t a_pid) {
  siginfo_t info;
  // With WNOHANG a child that is still running also gives a return of 0. The zeroed si_pid is what
  // tells that case from an ended child.
  memset(&info, 0, sizeof info);
  if (waitid(P_PID, (id_t)a_pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return false;
  if (info.si_pid == a_pid) return true;  // ended: counts as started
  char path[64];
  struct stat st;
  snprintf(path, sizeof path, "/proc/%d", (int)a_pid);
  return stat(path, &st) == 0;
}

// Waits until the cancel pipe or the output pipe is readable: 1 output,
// 8 cancelled, 5 nothing within the time-out (negative: no limit), -1 failure.
int WaitReadable(int a_iCancel, int a_iOut, int a_iMilliseconds) {
  // The end time is fixed once, so a poll restarted after a signal waits only for what is left:
  // 250 ms interrupted after 100 ms goes on for 150 ms. A time-out of 0 polls once without
  // waiting.
  long long deadline = OsTimeMonotonicMs() + (a_iMilliseconds > 0 ? a_iMilliseconds : 0);
  for (;;) {
    struct pollfd fds[2] = {{a_iCancel, POLLIN, 0}, {a_iOut, POLLIN, 0}};
    int wait = a_iMilliseconds < 0 ? -1 : (int)std::max(0LL, deadline - OsTimeMonotonicMs());
    int rc = poll(fds, 2, wait);
    if (rc < 0 && errno == EINTR) continue;
    if (rc < 0) return -1;
    if (rc == 0) return OS_STS_TIMEOUT;
    // The cancel pipe is looked at first, so a cancel wins over output that is ready too.
    // Otherwise the output pipe has data or has been hung up, and the caller's read tells which.
    if (fds[0].revents) return OS_STS_CANCELLED;
    return 1;
  }
}

}  // namespace

void COsThreadImpl::ClosePipes() {
  for (int* pipe : {m_aiPipeIn, m_aiPipeOut, m_aiPipeCancel}) {
    CloseFd(&pipe[0]);
    CloseFd(&pipe[1]);
  }
}

// The pid must go as soon as the child is reaped, because the system may give the number to
// another process. The exit code stays for SpawnExitCode.
void COsThreadImpl::ForgetChild(int a_iExitCode) {
  m_iExitCode = a_iExitCode;
  m_u64Pid = 0;
}

// The non-blocking wait every query starts with: true when the child has
// ended (it is reaped, its exit code recorded and the child forgotten) or
// its state cannot be learnt.
bool COsThreadImpl::ChildEnded(const char*) {
  int status = 0;
  pid_t rc = waitpid((pid_t)m_u64Pid, &status, WNOHANG);
  if (rc < 0) {
    OSLOG(OS_LOG_ERROR, "waitpid failed...%llu", m_u64Pid);
    // Without forgetting the child here, each later query would repeat the same failing wait.
    ForgetChild(-1);
    return true;
  }
  if (rc == (pid_t)m_u64Pid) {
    OSLOGDBG(OS_LOG_INFO, "process has exited...%llu", m_u64Pid);
    // The exit code sits in bits 8 to 15 of the wait status: exit(3) gives 0x300 and so 3. A child
    // ended by SIGKILL has status 9, which gives 0.
    ForgetChild((status >> 8) & 0xff);
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------

EOSSTS COsThread::Spawn(int a_lSpawnFlags, const char* a_szProgram, const char* a_szArg0, ...) {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return OS_STS_FAIL;
  }
  COsThreadImpl* impl = m_posthreadimpl;
  if (!a_szProgram) {
    OSLOG(OS_LOG_ERROR, "Spawn: a_szProgram is NULL...");
    return OS_STS_FAIL;
  }
  if (!a_szArg0) {
    OSLOG(OS_LOG_ERROR, "Spawn: a_szArg0 is NULL...");
    return OS_STS_FAIL;
  }
  // This call also reaps a child that has ended, so the object can be used again without a
  // SpawnWait. It has to come before the reset of the exit code below, since it may record the old
  // child's code.
  if (SpawnProcessId()) {
    OSLOG(OS_LOG_ERROR, "Spawn: This object already has something spawned...");
    return OS_STS_FAIL;
  }
  // Text left over from the previous child must not be handed out as output of the new one.
  // SpawnReadLine allocates a new buffer when it is first called.
  OsMemFree(impl->m_pszLine);
  impl->m_pszLine = nullptr;
  impl->m_sizetLine = 0;
  impl->m_sizetPending = 0;
  impl->m_iExitCode = 0;

  bool terminal = (a_lSpawnFlags & OS_SPAWNFLAGS_TERMINAL) != 0;
  char path[512];
  COsString::SStrCpy(path, sizeof path, terminal ? "/usr/bin/gnome-terminal" : a_szProgram);
  struct stat st;
  if (stat(path, &st) != 0) {
    OSLOG(OS_LOG_ERROR, "Spawn: file not found...<%s> <%s>", path, a_szProgram);
    return OS_STS_FAIL;
  }
  // A regular file that we may execute (for root: one with an execute bit).
  if (!S_ISREG(st.st_mode) || access(path, X_OK) != 0) {
    OSLOG(OS_LOG_ERROR, "Spawn: can't execute...<%s> <%s> 0x%x", path, a_szProgram, (unsigned)st.st_mode);
    return OS_STS_FAIL;
  }

  COsCfg::OsCfgServicesArgumentsSetAndLock(true);

  // The argument vector: the path, then at most 15 entries and a null.
  char program[512];
  const char* argv[kMaxArgs + 2] = {};
  int argc = 0;
  argv[argc++] = path;
  if (terminal) {
    argv[argc++] = "-x";
    // A bare name such as tool becomes ./tool, so it means the file in the current folder;
    // /opt/tool and ../tool stay as they are.
    bool plain = a_szProgram[0] != '.' && a_szProgram[0] != '/';
    COsString::SStrPrintf(program, sizeof program, "%s%s", plain ? "./" : "", a_szProgram);
    argv[argc++] = program;
  }
  va_list args;
  va_start(args, a_szArg0);
  // The list is read from behind a_szArg0, which is checked for null but not passed on; the
  // child's argument 0 is the path. Callers end the list with a null or an empty text unless they
  // fill it. Sixteen arguments bring argc to 17 and the null to argv[17]; in a terminal two of
  // those places are already taken.
  while (argc < kMaxArgs) {
    const char* arg = va_arg(args, const char*);
    if (!arg) break;
    argv[argc++] = arg;
    if (!arg[0]) break;  // an empty text ends the list, and is passed
  }
  va_end(args);
  argv[argc < kMaxArgs + 1 ? argc : kMaxArgs] = nullptr;

  char altFolder[512] = "";
  char altPrevious[1024] = "";
  bool altChanged = false;
  if (a_lSpawnFlags & OS_SPAWNFLAGS_ALTSEARCH) {
    const char* slash = strrchr(path, '/');
    if (slash) {
      // Everything before the last slash: /opt/app/run has it at offset 8 and gives /opt/app.
      COsString::SStrPrintf(altFolder, sizeof altFolder, "%.*s", (int)(slash - path), path);
      const char* previous = getenv("LD_LIBRARY_PATH");
      // The old value is copied because the text getenv returns may not survive the change of the
      // variable on the next line.
      snprintf(altPrevious, sizeof altPrevious, "%s", previous ? previous : "");
      // The child inherits our environment through environ, so the variable is changed in this
      // process and has to be put back after the spawn.
      COsCfg::SetEnv("LD_LIBRARY_PATH", altFolder);
      altChanged = true;
    }
  }
  // Each return from here on has to call this once, or the lock taken above stays held and the
  // changed search path stays in our environment.
  auto restore = [&]() {
    COsCfg::OsCfgServicesArgumentsSetAndLock(false);
    if (altChanged) COsCfg::SetEnv("LD_LIBRARY_PATH", altPrevious);
  };

  bool pipes = (a_lSpawnFlags & OS_SPAWNFLAGS_PIPES) != 0;
  if (pipes) {
    // Closes what an earlier child left open and sets all ends to -1. If one of the pipes below
    // cannot be made, the clean-up then closes only those that were.
    impl->ClosePipes();
    if (!MakePipe(impl->m_aiPipeIn) || !MakePipe(impl->m_aiPipeOut) || !MakePipe(impl->m_aiPipeCancel)) {
      OSLOG(OS_LOG_ERROR, "Spawn: pipe failed...<%s> <%s>", path, a_szProgram);
      impl->ClosePipes();
      restore();
      return OS_STS_FAIL;
    }
  }

  OSLOGDBG(OS_LOG_INFO, "Spawn: a_lSpawnFlags...0x%08x", (unsigned)a_lSpawnFlags);
  OSLOGDBG(OS_LOG_INFO, "Spawn: alt search......%s", altFolder);
  OSLOGDBG(OS_LOG_INFO, "Spawn: alt prev........%s", altPrevious);
  OSLOGDBG(OS_LOG_INFO, "Spawn: a_szProgram.....%s", path);
  OSLOGDBG(OS_LOG_INFO, "Spawn: a_szArg[0]......%s", path);
  for (int i = 1; i <= argc && i <= kMaxArgs; ++i)
    OSLOGDBG(OS_LOG_INFO, "Spawn: aszArgs[%u]......%s", (unsigned)i, argv[i] ? argv[i] : "--");

  // The child gets its three standard descriptors and nothing else of ours.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (pipes) {
    posix_spawn_file_actions_adddup2(&actions, impl->m_aiPipeIn[0], 0);
    posix_spawn_file_actions_adddup2(&actions, impl->m_aiPipeOut[1], 1);
    // Errors go into the same pipe as normal output, so a reader gets both in the order they were
    // written.
    posix_spawn_file_actions_adddup2(&actions, impl->m_aiPipeOut[1], 2);
  }
  // The actions run in the order they were added. Closing from 3 up before the copies were made
  // would take away the pipe ends they are made from.
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, path, &actions, nullptr, const_cast<char* const*>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (pipes) {
    // The child's ends belong to the child alone: the reader sees the end of
    // its output when it ends.
    CloseFd(&impl->m_aiPipeIn[0]);
    CloseFd(&impl->m_aiPipeOut[1]);
  }
  if (rc != 0) {
    OSLOG(OS_LOG_ERROR, "posix_spawnp failed...<%s>", path);
    impl->ClosePipes();
    restore();
    return OS_STS_FAIL;
  }

  impl->m_u64Pid = (unsigned long long)pid;
  bool confirmed = false;
  // Up to eleven looks, 100 ms apart. A child that has already ended counts as started, and its
  // status is left for ChildEnded to collect.
  for (int waited = 0; waited <= 1000; waited += 100) {
    if ((confirmed = ChildStartedOrEnded(pid))) break;
    COsTime::Sleep(100);
  }
  restore();

  snprintf(impl->m_szProcPid, sizeof impl->m_szProcPid, "/proc/%llu", impl->m_u64Pid);
  // The start time tells our child from a later process with the same pid. It is cleared first
  // because a failed read leaves the variable untouched.
  impl->m_u64ProcIdentity = 0;
  OsThreadReadStartTicks(impl->m_u64Pid, &impl->m_u64ProcIdentity);
  OSLOGDBG(OS_LOG_INFO, "Spawn: m_szProcPid...%s", impl->m_szProcPid);
  if (!confirmed) {
    OSLOG(OS_LOG_ERROR, "Spawn: Timeout waiting for process to be created...<%s> <%s>", path, a_szProgram);
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "Spawn: <%s> <%s>, pid=%llu", path, a_szProgram, impl->m_u64Pid);
  return OS_STS_SUCCESS;
}

// Whether the "/proc" entry of the child is still the child we started.
static bool StillOurChild(COsThreadImpl* a_pimpl) {
  struct stat st;
  // An ended child keeps its /proc entry until it is reaped, so a missing entry means there is
  // nothing left to wait for. The exit code is passed back in unchanged.
  if (stat(a_pimpl->m_szProcPid, &st) != 0) {
    OSLOGDBG(OS_LOG_INFO, "process not found...%llu", a_pimpl->m_u64Pid);
    a_pimpl->ForgetChild(a_pimpl->m_iExitCode);
    return false;
  }
  unsigned long long identity = 0;
  // A different start time under the same pid means the number was reused. If the start time
  // cannot be read, the child still counts as ours.
  if (OsThreadReadStartTicks(a_pimpl->m_u64Pid, &identity) && identity != a_pimpl->m_u64ProcIdentity) {
    OSLOGDBG(OS_LOG_INFO, "not our process...%llu", a_pimpl->m_u64Pid);
    a_pimpl->ForgetChild(a_pimpl->m_iExitCode);
    return false;
  }
  return true;
}

unsigned long long COsThread::SpawnProcessId() {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return 0;
  }
  if (!m_posthreadimpl->m_u64Pid || m_posthreadimpl->ChildEnded("")) return 0;
  return StillOurChild(m_posthreadimpl) ? m_posthreadimpl->m_u64Pid : 0;
}

bool COsThread::SpawnIsRunning() {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return false;
  }
  COsThreadImpl* impl = m_posthreadimpl;
  // The reaping wait has to come before the stat below: an ended child that is not reaped still
  // has its /proc entry and would pass for running.
  if (!impl->m_u64Pid || impl->ChildEnded("")) return false;
  struct stat st;
  if (stat(impl->m_szProcPid, &st) == 0) return true;
  OSLOGDBG(OS_LOG_INFO, "process not found...%llu", impl->m_u64Pid);
  impl->ForgetChild(impl->m_iExitCode);
  return false;
}

EOSSTS COsThread::SpawnWait(int a_iMilliseconds) {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return OS_STS_FAIL;
  }
  COsThreadImpl* impl = m_posthreadimpl;
  // Having no child counts as success, so waiting again after the end is harmless.
  if (!impl->m_u64Pid || !StillOurChild(impl)) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "waiting for process to exit...%llu", impl->m_u64Pid);
  // Returns without asking for the child's state, so an ended child is not reaped here;
  // SpawnIsRunning does that.
  if (a_iMilliseconds < 1) return OS_STS_TIMEOUT;
  long long deadline = OsTimeMonotonicMs() + a_iMilliseconds;
  for (;;) {
    int status = 0;
    pid_t rc = waitpid((pid_t)impl->m_u64Pid, &status, WNOHANG);
    if (rc == (pid_t)impl->m_u64Pid) {
      impl->ForgetChild((status >> 8) & 0xff);
      return OS_STS_SUCCESS;
    }
    if (rc < 0) {
      impl->ForgetChild(-1);
      return OS_STS_SUCCESS;
    }
    // The time is checked after the wait, so there is one last look at the deadline. With 250 ms
    // the sleeps are about 100, 100 and 50 ms.
    long long left = deadline - OsTimeMonotonicMs();
    if (left <= 0) return OS_STS_TIMEOUT;
    COsTime::Sleep((int)(left < 100 ? left : 100));
  }
}

void COsThread::SpawnStop(int a_iMilliseconds) {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return;
  }
  if (!m_posthreadimpl->m_u64Pid || !SpawnIsRunning()) return;
  // Ask first; a child that does not end within the time-out is killed.
  pid_t pid = (pid_t)m_posthreadimpl->m_u64Pid;
  // SpawnWait clears the recorded pid when the child ends, hence the local copy. With a time-out
  // below 1 the kill follows the request at once.
  if (kill(pid, SIGTERM) == 0 && SpawnWait(a_iMilliseconds) != OS_STS_TIMEOUT) return;
  if (!m_posthreadimpl->m_u64Pid) return;
  kill(pid, SIGKILL);
  // Reaps the killed child and records its code, so a stop can take up to twice the time-out.
  SpawnWait(a_iMilliseconds);
}

// Gives what was last recorded without looking at the child. It is also 0 while a child runs, so
// ask SpawnIsRunning or SpawnWait first.
int COsThread::SpawnExitCode() {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return 0;
  }
  return m_posthreadimpl->m_iExitCode;
}

// Reads straight from the pipe and passes by the line buffer. Bytes that SpawnReadLine has already
// taken in are not seen here, so use one of the two for a given child.
EOSSTS COsThread::SpawnRead(void* a_pvBuffer, unsigned long a_sizetBuffer, unsigned long* a_psizetRead,
                            int a_iMilliseconds) {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return OS_STS_FAIL;
  }
  COsThreadImpl* impl = m_posthreadimpl;
  if (a_psizetRead) *a_psizetRead = 0;
  if (impl->m_aiPipeCancel[0] < 0 || impl->m_aiPipeOut[0] < 0) {
    OSLOG(OS_LOG_ERROR, "thr>>> not set up for standard io...");
    return OS_STS_FAIL;
  }
  int ready = WaitReadable(impl->m_aiPipeCancel[0], impl->m_aiPipeOut[0], a_iMilliseconds);
  if (ready < 0) {
    OSLOG(OS_LOG_ERROR, "thr>>> select failed...");
    return OS_STS_FAIL;
  }
  if (ready == OS_STS_CANCELLED) {
    OSLOGDBG(OS_LOG_INFO, "thr>>> select canceled...");
    return OS_STS_CANCELLED;
  }
  if (ready == OS_STS_TIMEOUT) return OS_STS_TIMEOUT;
  ssize_t n;
  while ((n = read(impl->m_aiPipeOut[0], a_pvBuffer, a_sizetBuffer)) < 0 && errno == EINTR) {
  }
  // The end of the output gives the same result as a cancel; SpawnReadLine reports it as
  // OS_STS_DIED instead.
  if (n == 0) {
    OSLOGDBG(OS_LOG_INFO, "thr>>> pipe closed...");
    return OS_STS_CANCELLED;
  }
  if (a_psizetRead) *a_psizetRead = n > 0 ? (unsigned long)n : 0;
  return OS_STS_SUCCESS;
}

EOSSTS COsThread::SpawnReadLine(char* a_szBuffer, unsigned long a_sizetBuffer, unsigned long* a_psizetRead,
                                int a_iMilliseconds) {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return OS_STS_FAIL;
  }
  COsThreadImpl* impl = m_posthreadimpl;
  if (!impl->m_pszLine) {
    impl->m_pszLine = (char*)OsMemAlloc(kLineBufferSize);
    if (!impl->m_pszLine) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
      impl->m_sizetLine = 0;
      return OS_STS_FAIL;
    }
    memset(impl->m_pszLine, 0, kLineBufferSize);
    impl->m_sizetLine = kLineBufferSize;
    impl->m_sizetPending = 0;
  }
  // Each round looks for a complete line in the buffer before it waits for more, so lines already
  // received come out without touching the pipe. The time-out applies to each wait, not to the
  // whole call.
  for (;;) {
    if (a_psizetRead) *a_psizetRead = 0;
    if (a_szBuffer && a_sizetBuffer) memset(a_szBuffer, 0, a_sizetBuffer);
    char* newline = (char*)memchr(impl->m_pszLine, '\n', impl->m_sizetPending);
    if (newline) {
      unsigned long length = (unsigned long)(newline - impl->m_pszLine) + 1;
      // The length includes the newline, and one more byte is needed for the closing zero: a line
      // of 3 bytes needs a buffer of 4. A line that does not fit stays pending, so a call with a
      // larger buffer can still get it.
      if (!a_szBuffer || length >= a_sizetBuffer) {
        OSLOG(OS_LOG_ERROR, "Buffer is too small...%u %u", (unsigned)length, (unsigned)a_sizetBuffer);
        return OS_STS_FAIL;
      }
      memcpy(a_szBuffer, impl->m_pszLine, length);
      // With "ab\ncd" pending, length is 3 and rest is 2: "cd" moves to the front and the
      // remainder is zeroed. The regions can overlap, hence memmove.
      unsigned long rest = impl->m_sizetPending > length ? impl->m_sizetPending - length : 0;
      memmove(impl->m_pszLine, impl->m_pszLine + length, rest);
      memset(impl->m_pszLine + rest, 0, impl->m_sizetLine - rest);
      impl->m_sizetPending = rest;
      if (a_psizetRead) *a_psizetRead = length;
      return OS_STS_SUCCESS;
    }
    if (impl->m_aiPipeCancel[0] < 0 || impl->m_aiPipeOut[0] < 0) {
      OSLOG(OS_LOG_ERROR, "thr>>> not set up for standard io...");
      return OS_STS_FAIL;
    }
    int ready = WaitReadable(impl->m_aiPipeCancel[0], impl->m_aiPipeOut[0], a_iMilliseconds);
    if (ready < 0) {
      OSLOGDBG(OS_LOG_INFO, "thr>>> select failed (process exited?)...%d", errno);
      return OS_STS_DIED;
    }
    if (ready == OS_STS_CANCELLED) {
      OSLOGDBG(OS_LOG_INFO, "thr>>> select canceled...");
      return OS_STS_CANCELLED;
    }
    if (ready == OS_STS_TIMEOUT) return OS_STS_TIMEOUT;
    // One byte is held back so that the buffer always ends in a zero; an empty buffer takes up to
    // 65535 bytes.
    unsigned long room = impl->m_sizetLine - impl->m_sizetPending - 1;
    ssize_t n;
    while ((n = read(impl->m_aiPipeOut[0], impl->m_pszLine + impl->m_sizetPending, room)) < 0 && errno == EINTR) {
    }
    if (n <= 0) {
      OSLOGDBG(OS_LOG_INFO, "thr>>> pipe closed...");
      return OS_STS_DIED;
    }
    impl->m_sizetPending += (unsigned long)n;
    if (a_psizetRead) *a_psizetRead = (unsigned long)n;
  }
}

void COsThread::SpawnReadCancel() {
  if (!m_posthreadimpl) {
    OSLOG(OS_LOG_ERROR, "m_posthreadimpl is null...");
    return;
  }
  if (m_posthreadimpl->m_aiPipeCancel[1] < 0) return;
  ssize_t n;
  // Wakes a SpawnRead or SpawnReadLine waiting in another thread. The readers do not take this
  // byte out, so later waits are cancelled too until a Spawn with pipes makes new ones.
  while ((n = write(m_posthreadimpl->m_aiPipeCancel[1], "X", 1)) < 0 && errno == EINTR) {
  }
}
