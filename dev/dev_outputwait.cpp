// The waits of callers on the scan's output queue, the events that end them
// early, and the host scan each host task arrived during: one condition and
// one count for the process, since the host's entry point that counts the
// ending commands and the scan begins knows no device object.
#include "dev/dev_outputwait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex s_mutex;
std::condition_variable s_cvChanged;
unsigned long long s_u64Changes = 0;  // under s_mutex
std::atomic<int> s_iEndsArriving{0};
std::atomic<int> s_iStopsArriving{0};
std::atomic<unsigned long long> s_u64HostScan{0};

// The host scan that was the latest when the thread's host task arrived;
// none on a thread that serves no host task.
const unsigned long long kNoTask = ~0ull;
thread_local unsigned long long t_u64ArrivedDuring = kNoTask;

std::atomic<int>& Arriving(EDEVOUTPUTEND a_edevoutputend) {
  return a_edevoutputend == DEV_OUTPUTEND_END ? s_iEndsArriving : s_iStopsArriving;
}

void Changed() {
  {
    std::lock_guard<std::mutex> lock(s_mutex);
    ++s_u64Changes;
  }
  s_cvChanged.notify_all();
}

}  // namespace

void DevOutputEndArriving(EDEVOUTPUTEND a_edevoutputend) {
  ++Arriving(a_edevoutputend);
  Changed();
}

void DevOutputEndLetIn(EDEVOUTPUTEND a_edevoutputend) { --Arriving(a_edevoutputend); }

bool DevOutputEndPending() { return s_iEndsArriving.load() > 0; }

bool DevOutputStopPending() { return s_iStopsArriving.load() > 0; }

void DevOutputTaskArrives() { t_u64ArrivedDuring = s_u64HostScan.load(); }

void DevOutputTaskLeaves() { t_u64ArrivedDuring = kNoTask; }

void DevOutputHostScanBegins() {
  const unsigned long long scan = ++s_u64HostScan;
  if (t_u64ArrivedDuring != kNoTask) t_u64ArrivedDuring = scan;
  Changed();
}

unsigned long long DevOutputHostScan() { return s_u64HostScan.load(); }

bool DevOutputArrivedBefore(unsigned long long a_u64HostScan) {
  return t_u64ArrivedDuring != kNoTask && t_u64ArrivedDuring < a_u64HostScan;
}

unsigned long long DevOutputChanges() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_u64Changes;
}

void DevOutputAwaitChange(unsigned long long a_u64Seen, int a_iMilliseconds) {
  std::unique_lock<std::mutex> lock(s_mutex);
  s_cvChanged.wait_for(lock, std::chrono::milliseconds(a_iMilliseconds),
                       [a_u64Seen] { return s_u64Changes != a_u64Seen; });
}

void DevOutputWait(int a_iMilliseconds) {
  std::unique_lock<std::mutex> lock(s_mutex);
  if (DevOutputEndPending()) return;
  const unsigned long long seen = s_u64Changes;
  s_cvChanged.wait_for(lock, std::chrono::milliseconds(a_iMilliseconds), [seen] { return s_u64Changes != seen; });
}

void DevOutputThreadEnded() { Changed(); }
