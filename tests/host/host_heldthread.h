// What a road that holds a driver's thread inside the device stand-in
// needs beside the hold: the kernel id of the thread the hold caught, read
// from the driver's log once its line is there, and a guard that lets the
// device go on every way out of the road.
#ifndef TESTS_HOST_HOST_HELDTHREAD_H_
#define TESTS_HOST_HOST_HELDTHREAD_H_

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace hostroad {

// The pattern of the line that names a thread of the name ("thr>>>
// id:<id> name:<time-name>").
inline std::string ThreadNamedPattern(const std::string& a_name) {
  return "thr>>> id:[0-9]+ name:<[^>]*-" + a_name + ">";
}

// The lines the driver's log names threads of the name with, one a line.
inline std::string ThreadNamedLines(const std::string& a_root, const std::string& a_name) {
  std::string found;
  testsupport::RunProgram({"grep", "-rhoE", ThreadNamedPattern(a_name), a_root + "/var"}, &found);
  return found;
}

// How many threads of the name the driver's log names.
inline int ThreadsNamed(const std::string& a_root, const std::string& a_name) {
  return (int)testsupport::CountOf(ThreadNamedLines(a_root, a_name), "id:");
}

// The kernel id of the last thread of the name the log names, once it
// names more than the count given, waited for up to the bound; 0 when it
// never does.  The thread that starts a thread writes the line only once
// the new thread has begun, which may by then already be inside the
// device: a single look may come before the line.
inline unsigned long long AwaitThreadId(const std::string& a_root, const std::string& a_name, int a_iNamedBefore,
                                        std::chrono::steady_clock::duration a_bound = std::chrono::seconds(60)) {
  const auto deadline = std::chrono::steady_clock::now() + a_bound;
  for (;;) {
    const std::string found = ThreadNamedLines(a_root, a_name);
    const size_t at = found.rfind("id:");
    if (testsupport::CountOf(found, "id:") > (size_t)a_iNamedBefore && at != std::string::npos)
      return strtoull(found.c_str() + at + 3, nullptr, 10);
    if (std::chrono::steady_clock::now() >= deadline) return 0;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// The stand-in's holds let go on every way out of a road: a road that
// fails while the device holds a call would return with calls in flight
// that only the release ends.  Declared after the calls it frees, so that
// it lets go before they are awaited.
class HoldsReleasedOnExit {
 public:
  explicit HoldsReleasedOnExit(Host& a_host) : m_host(a_host) {}
  ~HoldsReleasedOnExit() { m_host.Device().pfnRelease(); }
  HoldsReleasedOnExit(const HoldsReleasedOnExit&) = delete;
  HoldsReleasedOnExit& operator=(const HoldsReleasedOnExit&) = delete;

 private:
  Host& m_host;
};

}  // namespace hostroad

#endif  // TESTS_HOST_HOST_HELDTHREAD_H_
