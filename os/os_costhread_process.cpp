// Process and processor queries of the thread class.  Process facts are
// read from /proc directly; no shell and no helper program is run for them.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <pwd.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_costhreadimpl.h"

std::atomic<long long> s_llGlobalAffinityMask{0};

namespace {

// Reads a small /proc file whole; false when it cannot be read.
bool ReadProcFile(const char* a_szPath, std::string* a_pText) {
  int fd = open(a_szPath, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  a_pText->clear();
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR))
    if (n > 0) a_pText->append(buf, (size_t)n);
  close(fd);
  return n == 0;
}

bool ProcExists(unsigned long long a_u64Pid) {
  char path[64];
  struct stat st;
  snprintf(path, sizeof path, "/proc/%llu", a_u64Pid);
  return stat(path, &st) == 0;
}

// The machine's boot time in seconds since the epoch ("btime" of /proc/stat).
bool BootTime(unsigned long long* a_pu64Seconds) {
  std::string text;
  if (!ReadProcFile("/proc/stat", &text)) return false;
  size_t at = text.find("\nbtime ");
  if (at == std::string::npos) return false;
  *a_pu64Seconds = strtoull(text.c_str() + at + 7, nullptr, 10);
  return true;
}

// The effective user id of a process (second field of "Uid:" in its status).
bool EffectiveUid(unsigned long long a_u64Pid, uid_t* a_puid) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%llu/status", a_u64Pid);
  std::string text;
  if (!ReadProcFile(path, &text)) return false;
  size_t at = text.find("\nUid:");
  if (at == std::string::npos) return false;
  char* end = nullptr;
  strtoul(text.c_str() + at + 5, &end, 10);
  *a_puid = (uid_t)strtoul(end, nullptr, 10);
  return true;
}

// A user given by name or number; false for an unknown user.
bool ResolveUser(const char* a_szUser, uid_t* a_puid) {
  struct passwd pw, *found = nullptr;
  std::vector<char> buf(16384);
  if (getpwnam_r(a_szUser, &pw, buf.data(), buf.size(), &found) == 0 && found) {
    *a_puid = found->pw_uid;
    return true;
  }
  char* end = nullptr;
  unsigned long id = strtoul(a_szUser, &end, 10);
  if (!*a_szUser || *end) return false;
  *a_puid = (uid_t)id;
  return true;
}

// The command line of a process as a process list shows it: the arguments
// separated by blanks, or the bracketed name of a kernel thread.
std::string ProcessArgs(unsigned long long a_u64Pid) {
  char path[64];
  std::string text;
  snprintf(path, sizeof path, "/proc/%llu/cmdline", a_u64Pid);
  if (ReadProcFile(path, &text) && !text.empty()) {
    while (!text.empty() && text.back() == 0) text.pop_back();
    std::replace(text.begin(), text.end(), '\0', ' ');
    return text;
  }
  snprintf(path, sizeof path, "/proc/%llu/comm", a_u64Pid);
  if (!ReadProcFile(path, &text)) return std::string();
  while (!text.empty() && (text.back() == '\n' || text.back() == 0)) text.pop_back();
  return "[" + text + "]";
}

std::vector<unsigned long long> ProcessIds() {
  std::vector<unsigned long long> ids;
  DIR* dir = opendir("/proc");
  if (!dir) return ids;
  while (struct dirent* entry = readdir(dir)) {
    const char* p = entry->d_name;
    if (!*p || !std::all_of(p, p + strlen(p), [](char c) { return isdigit((unsigned char)c) != 0; })) continue;
    ids.push_back(strtoull(p, nullptr, 10));
  }
  closedir(dir);
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace

bool OsThreadReadStartTicks(unsigned long long a_u64Pid, unsigned long long* a_pu64Ticks) {
  char path[64];
  snprintf(path, sizeof path, "/proc/%llu/stat", a_u64Pid);
  std::string text;
  if (!ReadProcFile(path, &text)) return false;
  // The name in parentheses may hold blanks and parentheses itself.
  size_t close = text.rfind(')');
  if (close == std::string::npos) return false;
  const char* p = text.c_str() + close + 1;
  // Fields from the third (state) on; the start time is the 22nd.
  for (int field = 3; field < 22; ++field) {
    while (*p == ' ') ++p;
    while (*p && *p != ' ') ++p;
    if (!*p) return false;
  }
  *a_pu64Ticks = strtoull(p, nullptr, 10);
  return true;
}

void OsThreadTimeName(char* a_szName, unsigned long a_u32Size, const char* a_szGiven) {
  OsTimeRecord now = {};
  COsTime::GetLocalTime(&now, 0, nullptr);
  COsString::SStrPrintf(a_szName, a_u32Size, "%02d-%02d:%02d:%02d.%03d-%s", now.u16Day, now.u16Hour, now.u16Minute,
                        now.u16Second, now.u16Milliseconds, a_szGiven ? a_szGiven : "(noname)");
}

const char* OsThreadIntegrityName(EOSTHREADINTEGRITY a_eIntegrity) {
  static const char* const kNames[] = {"undefined",        "protected-low", "low",  "protected-medium",
                                       "medium",           "protected-high", "high", "last"};
  return a_eIntegrity >= 0 && a_eIntegrity <= 7 ? kNames[a_eIntegrity] : "undefined";
}

namespace {

// The calling thread's kernel id, asked for once: every log line and every
// thread-safe buffer wants it, and a system call costs far more than the
// look-up.  A forked child is a new thread, so the child forgets it.
thread_local unsigned long long t_u64ThreadId = 0;

void ForgetThreadIdInChild() { t_u64ThreadId = 0; }

}  // namespace

unsigned long long COsThread::GetThreadId() {
  if (!t_u64ThreadId) {
    static const int s_iAtFork = pthread_atfork(nullptr, nullptr, ForgetThreadIdInChild);
    (void)s_iAtFork;
    t_u64ThreadId = (unsigned long long)syscall(SYS_gettid);
  }
  return t_u64ThreadId;
}

unsigned long long COsThread::GetProcessId() { return (unsigned long long)getpid(); }

// Signal 0 only asks whether the thread exists, and only among this
// process's own threads.
bool COsThread::IsThreadRunning(unsigned long long a_u64Id) {
  return syscall(SYS_tgkill, getpid(), (pid_t)a_u64Id, 0) == 0 || errno == EPERM;
}

bool COsThread::IsProcessRunning(unsigned long long a_u64Pid, bool a_blHasExited) {
  int status = 0;
  pid_t rc = waitpid((pid_t)a_u64Pid, &status, WNOHANG);
  if (rc < 0) {
    OSLOG(OS_LOG_ERROR, "waitpid failed...pid=%llu stat_loc=%d", a_u64Pid, status);
    return false;
  }
  if (rc == (pid_t)a_u64Pid) {
    OSLOGDBG(OS_LOG_INFO, "process has exited...pid=%llu stat_loc=%d", a_u64Pid, status);
    return a_blHasExited;
  }
  if (ProcExists(a_u64Pid)) return true;
  OSLOGDBG(OS_LOG_INFO, "process not found...%llu", a_u64Pid);
  waitpid((pid_t)a_u64Pid, &status, WNOHANG);
  return false;
}

unsigned long long COsThread::GetProcessStartTime(unsigned long long a_u64Pid) {
  if (a_u64Pid == 0) a_u64Pid = (unsigned long long)getpid();
  unsigned long long ticks = 0, boot = 0;
  long hz = sysconf(_SC_CLK_TCK);
  if (hz <= 0 || !OsThreadReadStartTicks(a_u64Pid, &ticks) || !BootTime(&boot)) return 0;
  return boot + ticks / (unsigned long long)hz;
}

EOSSTS COsThread::FindProcessByName(const char* a_szNames, int, unsigned long long* a_pu64Pids, int a_iCount,
                                    const char* a_szUser) {
  if (!a_szNames) {
    OSLOG(OS_LOG_PROGRAM, "a_szName is null...");
    return OS_STS_FAIL;
  }
  if (a_pu64Pids && a_iCount > 0)
    for (int i = 0; i < a_iCount; ++i) a_pu64Pids[i] = 0;

  // Up to four names split at '|', each reduced to its file name in lower case.
  char text[1024];
  snprintf(text, sizeof text, "%s", a_szNames);
  std::vector<std::string> names;
  char* save = nullptr;
  for (char* tok = strtok_r(text, "|", &save); tok && names.size() < 4; tok = strtok_r(nullptr, "|", &save)) {
    const char* slash = strrchr(tok, '/');
    std::string name(slash ? slash + 1 : tok);
    if (name.size() > 128) name.resize(128);
    for (char& c : name) c = (char)tolower((unsigned char)c);
    if (!name.empty()) names.push_back(name);
  }

  bool byUser = a_szUser && a_szUser[0];
  uid_t user = 0;
  if (byUser && !ResolveUser(a_szUser, &user)) return OS_STS_FAIL;

  for (unsigned long long pid : ProcessIds()) {
    if (byUser) {
      uid_t owner;
      if (!EffectiveUid(pid, &owner) || owner != user) continue;
    }
    char line[512];
    snprintf(line, sizeof line, "%7llu %s", pid, ProcessArgs(pid).c_str());
    for (const std::string& name : names) {
      if (!strstr(line, name.c_str())) continue;
      if (a_pu64Pids && a_iCount > 0) a_pu64Pids[0] = pid;
      return OS_STS_SUCCESS;
    }
  }
  return OS_STS_FAIL;
}

EOSTHREADINTEGRITY COsThread::GetProcessIntegrity() {
  static const EOSTHREADINTEGRITY s_integrity =
      geteuid() == 0 ? OS_THREADINTEGRITY_HIGH : OS_THREADINTEGRITY_MEDIUM;
  return s_integrity;
}

EOSSTS COsThread::AffinitySetMaskCurrentThread(long long a_llMask) {
  s_llGlobalAffinityMask = a_llMask;
  if (COsCfg::NumberOfProcessors() < 2) return OS_STS_SUCCESS;
  cpu_set_t set;
  if (a_llMask == 0) {
    CPU_ZERO(&set);
    if (sched_getaffinity(getpid(), sizeof set, &set) != 0) {
      OSLOG(OS_LOG_PROGRAM, "sched_getaffinity failed...");
      return OS_STS_FAIL;
    }
  }
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 32; ++cpu)
    if (a_llMask & (1LL << cpu)) CPU_SET(cpu, &set);
  if (sched_setaffinity(getpid(), sizeof set, &set) != 0) {
    OSLOG(OS_LOG_PROGRAM, "sched_setaffinity failed...%d", (int)a_llMask);
    return OS_STS_FAIL;
  }
  sched_yield();
  return OS_STS_SUCCESS;
}

void COsThread::AffinitySetGlobalMask(long long a_llMask) { s_llGlobalAffinityMask = a_llMask; }

EOSSTS COsThread::SetPowerState(bool a_blHibernate, int a_iSeconds, int) {
  char command[128];
  snprintf(command, sizeof command, a_blHibernate ? "rtcwake -m disk -s %d" : "rtcwake -m standby -s %d",
           a_iSeconds);
  int rc = system(command);
  if (rc == -1) OSLOG(OS_LOG_PROGRAM, "system failed...%d <%s>", rc, command);
  sleep(2);
  return OS_STS_SUCCESS;
}

void COsThread::DebugBreak() { raise(SIGTRAP); }

OsHwBp::OsHwBp() : m_au64{0, 0, 0, 0} {}

void OsHwBp::SetBits(uint64_t& a_u64Word, int a_iLowBit, int a_iBits, uint64_t a_u64Value) {
  uint64_t mask = a_iBits >= 64 ? ~0ULL : ((1ULL << a_iBits) - 1);
  a_u64Word = (a_u64Word & ~(mask << a_iLowBit)) | ((a_u64Value & mask) << a_iLowBit);
}

void* OsHwBp::Thread(void*) { return nullptr; }
void* OsHwBp::SetHardwareBreakpoint(void*, EOSTHREADHWBPTYPE, EOSTHREADHWBPSIZE, void*) { return nullptr; }
void OsHwBp::RemoveHardwareBreakpoint() {}
void OsHwBp::CreateMiniDump() {}

void OsThreadCleanupStatic() {}
