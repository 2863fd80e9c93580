// Accepting the helper program's connection.  The endpoint's wait for a
// client has no end of its own, so a watcher cancels it when the helper
// ends without connecting.  Over TCP the endpoint already refuses peers of
// other users; the connection is then traced through /proc to the helper's
// own descriptors, so that no other process of ours can pose as it.
#include "dev/dev_cdevzibro_helper.h"

#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "os/os_coslog.h"
#include "os/os_costhread.h"

namespace {

const unsigned long kWaitForever = 0xFFFFFFFFUL;
const auto kWatchStep = std::chrono::milliseconds(20);
const unsigned int kEstablished = 0x01;

// Whether the child has ended, without reaping it: its exit status stays
// for the thread object that started it.
bool ChildEnded(unsigned long long a_u64Pid) {
  siginfo_t info;
  memset(&info, 0, sizeof info);
  if (waitid(P_PID, (id_t)a_u64Pid, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return true;
  return info.si_pid == (pid_t)a_u64Pid;
}

// Watches the child while the caller waits for it; cancels the endpoint's
// wait when it ends.
class HelperWatch {
 public:
  HelperWatch(COsSocket* a_possocket, unsigned long long a_u64Pid)
      : m_possocket(a_possocket), m_u64Pid(a_u64Pid), m_thread([this] { Run(); }) {}
  // True when the watcher saw the child end.
  bool Finish() {
    {
      std::lock_guard<std::mutex> guard(m_mutex);
      m_blDone = true;
    }
    m_cv.notify_all();
    m_thread.join();
    return m_blEnded;
  }

 private:
  void Run() {
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_cv.wait_for(lock, kWatchStep, [this] { return m_blDone; })) {
      if (!ChildEnded(m_u64Pid)) continue;
      m_blEnded = true;
      m_possocket->CancelSelect();
      return;
    }
  }

  COsSocket* m_possocket;
  unsigned long long m_u64Pid;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_blDone = false;
  bool m_blEnded = false;
  std::thread m_thread;
};

struct TcpEntry {
  unsigned int u32LocalPort;
  unsigned int u32RemotePort;
  unsigned int u32State;
  unsigned long u64Inode;
};

std::vector<TcpEntry> ReadTcpTable() {
  std::vector<TcpEntry> entries;
  FILE* file = fopen("/proc/net/tcp", "re");
  if (!file) return entries;
  char line[512];
  if (fgets(line, sizeof line, file)) {
    while (fgets(line, sizeof line, file)) {
      TcpEntry entry;
      if (sscanf(line, " %*d: %*8X:%4X %*8X:%4X %2X %*X:%*X %*X:%*X %*X %*u %*d %lu", &entry.u32LocalPort,
                 &entry.u32RemotePort, &entry.u32State, &entry.u64Inode) == 4)
        entries.push_back(entry);
    }
  }
  fclose(file);
  return entries;
}

// Whether one of the process's descriptors is the socket of that inode.
bool ProcessHoldsSocket(unsigned long long a_u64Pid, unsigned long a_u64Inode) {
  char folder[64];
  snprintf(folder, sizeof folder, "/proc/%llu/fd", a_u64Pid);
  DIR* dir = opendir(folder);
  if (!dir) return false;
  char wanted[64];
  snprintf(wanted, sizeof wanted, "socket:[%lu]", a_u64Inode);
  bool found = false;
  while (struct dirent* item = readdir(dir)) {
    if (item->d_name[0] == '.') continue;
    char path[320], target[64];
    snprintf(path, sizeof path, "%s/%s", folder, item->d_name);
    ssize_t n = readlink(path, target, sizeof target - 1);
    if (n <= 0) continue;
    target[n] = 0;
    if (strcmp(target, wanted) == 0) {
      found = true;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

bool DevZibroHelperOwnsConnection(unsigned long long a_u64Pid, unsigned int a_u32Port) {
  std::vector<TcpEntry> entries = ReadTcpTable();
  // Our accepted end: the one live socket on our port that has an owner
  // (connections nobody accepted have none).
  const TcpEntry* ours = nullptr;
  for (const TcpEntry& entry : entries) {
    if (entry.u32LocalPort != a_u32Port || entry.u32State != kEstablished || !entry.u64Inode) continue;
    if (ours) return false;
    ours = &entry;
  }
  if (!ours) return false;
  for (const TcpEntry& entry : entries)
    if (entry.u32LocalPort == ours->u32RemotePort && entry.u32RemotePort == a_u32Port &&
        entry.u32State == kEstablished && entry.u64Inode)
      return ProcessHoldsSocket(a_u64Pid, entry.u64Inode);
  return false;
}

EOSSTS DevZibroAcceptHelper(COsSocket* a_possocket, COsThread* a_posthread, EOSSOCKETTYPE a_eType) {
  unsigned long long pid = a_posthread->SpawnProcessId();
  if (!pid) return OS_STS_DIED;
  char address[OS_PATH_SIZE] = "", port[1024] = "";
  a_possocket->GetAddress(address, sizeof address, port, sizeof port);
  HelperWatch watch(a_possocket, pid);
  EOSSTS sts = a_possocket->Accept(kWaitForever, a_posthread, nullptr);
  if (watch.Finish() && sts == OS_STS_SUCCESS) sts = OS_STS_DIED;
  if (sts != OS_STS_SUCCESS) return sts;
  if (a_eType == OS_SOCKETTYPE_TCP &&
      !DevZibroHelperOwnsConnection(pid, (unsigned int)strtoul(port, nullptr, 10))) {
    OSLOG(OS_LOG_ERROR, "the connection is not the helper's own...%llu <%s>", pid, port);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}
