// Checks run in a forked child of the test, as a next process on the same
// folders runs: its failures are reported there, and its exit status tells
// the parent whether it had failures of its own (a test may run a table of
// children, and a child does not fail by the failures of those before it).
#ifndef TESTS_SUPPORT_CHECKS_IN_CHILD_H
#define TESTS_SUPPORT_CHECKS_IN_CHILD_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <functional>

namespace testsupport {

// Starts the checks in a child, which ends with _exit(0) when they had no
// failure of their own and _exit(1) otherwise; the child's pid, -1 when it
// could not be made.
inline pid_t ForkChecks(const std::function<void()>& a_checks) {
  const ::testing::TestResult* result = ::testing::UnitTest::GetInstance()->current_test_info()->result();
  const int earlier = result->total_part_count();
  fflush(stdout);
  fflush(stderr);
  const pid_t child = fork();
  if (child != 0) return child;
  a_checks();
  bool failed = false;
  for (int i = earlier; i < result->total_part_count(); i++) failed |= result->GetTestPartResult(i).failed();
  fflush(stdout);
  fflush(stderr);
  _exit(failed ? 1 : 0);
}

// The child's wait status, waited for through interruptions; -1 when it
// cannot be had.
inline int WaitForChecks(pid_t a_child) {
  if (a_child < 0) return -1;
  int status = 0;
  while (waitpid(a_child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return status;
}

// Runs the checks in a child and waits for it: its wait status.
inline int RunChecksInChild(const std::function<void()>& a_checks) { return WaitForChecks(ForkChecks(a_checks)); }

// Fails the test with the reason when the child's status is not a clean
// exit of checks without failure.
inline void ExpectChecksPassed(int a_iStatus, const char* a_szWhat) {
  ASSERT_NE(-1, a_iStatus) << a_szWhat << ": no child could be run";
  ASSERT_TRUE(WIFEXITED(a_iStatus)) << a_szWhat << ": the process ended by signal " << WTERMSIG(a_iStatus);
  EXPECT_EQ(0, WEXITSTATUS(a_iStatus)) << a_szWhat << ": failed, see its lines above";
}

}  // namespace testsupport

#endif
