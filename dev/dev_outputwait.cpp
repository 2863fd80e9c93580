// The waits of callers on the scan's output queue and the events that end
// them early: one condition for the process, since the host's entry point
// that counts the ending commands knows no device object.
#include "dev/dev_outputwait.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

std::mutex s_mutex;
std::condition_variable s_cvChanged;
std::atomic<int> s_iEndsArriving{0};

void Changed() {
  // Taken and let go, so that a waiter between its test and its wait does
  // not miss the notification.
  { std::lock_guard<std::mutex> lock(s_mutex); }
  s_cvChanged.notify_all();
}

}  // namespace

void DevOutputEndArriving() {
  ++s_iEndsArriving;
  Changed();
}

void DevOutputEndLetIn() { --s_iEndsArriving; }

bool DevOutputEndPending() { return s_iEndsArriving.load() > 0; }

void DevOutputWait(int a_iMilliseconds) {
  std::unique_lock<std::mutex> lock(s_mutex);
  if (DevOutputEndPending()) return;
  s_cvChanged.wait_for(lock, std::chrono::milliseconds(a_iMilliseconds));
}

void DevOutputThreadEnded() { Changed(); }
