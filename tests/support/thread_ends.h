// Tests of waits on other threads: threads of a given name that end before
// their procedure runs, and a call run with a bound.  Header only: it uses
// the thread object's test seam, which only the programs that link the
// library have.
#ifndef TESTS_SUPPORT_THREAD_ENDS_H
#define TESTS_SUPPORT_THREAD_ENDS_H

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <future>
#include <string>
#include <thread>

#include "os/os_costhreadimpl.h"

namespace testsupport {

// For its scope, every new thread whose name was made from the given name
// (the time prefix, "-", then the name) ends before its procedure runs, as
// a procedure that died before its first step.  One at a time.
class ProcedureDies {
 public:
  explicit ProcedureDies(const char* a_szGiven) {
    Given() = std::string("-") + a_szGiven;
    Count() = 0;
    g_pfnOsThreadProcedureRuns = &Runs;
  }
  ~ProcedureDies() { g_pfnOsThreadProcedureRuns = nullptr; }
  ProcedureDies(const ProcedureDies&) = delete;
  ProcedureDies& operator=(const ProcedureDies&) = delete;
  // How many threads of that name died so.
  int Died() const { return Count().load(); }
  // Waits, up to a generous bound, until that many have died; false when
  // they never did.
  bool AwaitDied(int a_iCount) const {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (Died() < a_iCount) {
      if (std::chrono::steady_clock::now() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

 private:
  static std::string& Given() {
    static std::string s_given;
    return s_given;
  }
  static std::atomic<int>& Count() {
    static std::atomic<int> s_count{0};
    return s_count;
  }
  static bool Runs(const char* a_szName) {
    const std::string name = a_szName ? a_szName : "";
    const std::string& given = Given();
    if (name.size() < given.size() || name.compare(name.size() - given.size(), given.size(), given) != 0) return true;
    ++Count();
    return false;
  }
};

// Runs a_call on a thread of its own and gives its result.  A call that has
// not returned within the bound still runs inside the objects of the test,
// so the program cannot go on: it says what hung and ends.
template <class Result>
Result ReturnsWithin(const std::string& a_what, std::function<Result()> a_call, int a_iSeconds = 60) {
  std::packaged_task<Result()> task(std::move(a_call));
  std::future<Result> result = task.get_future();
  std::thread(std::move(task)).detach();
  if (result.wait_for(std::chrono::seconds(a_iSeconds)) != std::future_status::ready) {
    fprintf(stderr, "FAILED: %s did not return within %d s\n", a_what.c_str(), a_iSeconds);
    fflush(stderr);
    std::_Exit(EXIT_FAILURE);
  }
  return result.get();
}

}  // namespace testsupport

#endif
