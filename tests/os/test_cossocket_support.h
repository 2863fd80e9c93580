// Helpers shared by the socket endpoint's tests.
#ifndef TEST_COSSOCKET_SUPPORT_H
#define TEST_COSSOCKET_SUPPORT_H

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "os/os_cossocket.h"

namespace sockettest {

using Clock = std::chrono::steady_clock;

inline long long MsSince(Clock::time_point a_start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - a_start).count();
}

// Starts a long read on another thread, cancels it after a short pause and
// gives the read's result; a_pllMs receives how long the cancel took.
inline int CancelPendingRead(COsSocket* a_psocket, unsigned long a_u32Size, long long* a_pllMs) {
  std::atomic<int> result{-1};
  std::thread reader([&] {
    std::vector<char> buf(a_u32Size);
    unsigned long got = 0;
    result = a_psocket->Read(buf.data(), a_u32Size, &got, 60000, 0, nullptr, nullptr, false);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  Clock::time_point start = Clock::now();
  a_psocket->CancelSelect();
  reader.join();
  *a_pllMs = MsSince(start);
  return result.load();
}

}  // namespace sockettest

#endif
