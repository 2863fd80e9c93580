// A writer killed at one of its steps, as a process may die at any
// instant: the work runs in a forked child whose step hook (OsFileStep)
// kills it with SIGKILL on its n-th arrival at the step, or lets one write
// there put fewer bytes, as a full disk would.  The steps a piece of work
// reaches are read from the work itself, so that a table of writers
// covers every step the code has, not a list that could fall behind it.
// The child ends with _exit: nothing of the test program's own runs there.
#ifndef TESTS_SUPPORT_KILLED_WRITER_H
#define TESTS_SUPPORT_KILLED_WRITER_H

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "os/os_cosfile_steps.h"

namespace killedwriter {

enum class Outcome { kKilledAtStep, kCutAtStep, kFinished, kFailed };

inline const char* OutcomeName(Outcome a_outcome) {
  switch (a_outcome) {
    case Outcome::kKilledAtStep: return "killed at the step";
    case Outcome::kCutAtStep: return "cut at the step";
    case Outcome::kFinished: return "finished before the step";
    default: return "ended otherwise";
  }
}

namespace detail {

// The child's own copy of what its hook does (set after the fork).
struct ChildPlan {
  int iStepsFd = -1;        // records every step here when >= 0
  char szStep[128] = "";    // the step to act at
  int iOccurrence = 0;      // its arrival to act at, from 1
  int iArrivals = 0;
  bool blCut = false;       // cut the write instead of dying
  unsigned long u64Keep = 0;
  char szThenKill[128] = "";  // after the cut, die at the first arrival here
  bool blCutDone = false;
  int iReportFd = -1;       // tells the parent a cut was made
  // A step whose every write is refused (0 bytes), as a file system that
  // cannot do it refuses it.
  char szRefuse[128] = "";
};

inline ChildPlan& Plan() {
  static ChildPlan s_plan;
  return s_plan;
}

// What answers the writer at its steps, as its peer would (a service that
// takes a file the writer has just put in place), before the plan acts.
using StepObserver = void (*)(const char* a_szStep);
inline StepObserver& Observer() {
  static StepObserver s_pfnObserver = nullptr;
  return s_pfnObserver;
}

inline unsigned long ObserverHook(const char* a_szStep, unsigned long a_u64Bytes) {
  if (Observer()) Observer()(a_szStep);
  return a_u64Bytes;
}

inline void WriteAllOf(int a_fd, const char* a_pData, size_t a_length) {
  while (a_length) {
    ssize_t n = write(a_fd, a_pData, a_length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    a_pData += n;
    a_length -= (size_t)n;
  }
}

inline unsigned long Hook(const char* a_szStep, unsigned long a_u64Bytes) {
  if (Observer()) Observer()(a_szStep);
  ChildPlan& plan = Plan();
  if (plan.iStepsFd >= 0) {
    WriteAllOf(plan.iStepsFd, a_szStep, strlen(a_szStep));
    WriteAllOf(plan.iStepsFd, "\n", 1);
  }
  if (plan.blCutDone && plan.szThenKill[0] && strcmp(plan.szThenKill, a_szStep) == 0) raise(SIGKILL);
  const unsigned long allowed = plan.szRefuse[0] && strcmp(plan.szRefuse, a_szStep) == 0 ? 0 : a_u64Bytes;
  if (!plan.szStep[0] || strcmp(plan.szStep, a_szStep) != 0) return allowed;
  if (++plan.iArrivals != plan.iOccurrence) return allowed;
  if (!plan.blCut) raise(SIGKILL);
  if (plan.iReportFd >= 0) WriteAllOf(plan.iReportFd, "c", 1);
  plan.blCutDone = true;
  return plan.u64Keep < a_u64Bytes ? plan.u64Keep : a_u64Bytes;
}

inline std::string ReadToEnd(int a_fd) {
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(a_fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, (size_t)n);
  }
  return text;
}

inline int WaitFor(pid_t a_pid) {
  int status = 0;
  while (waitpid(a_pid, &status, 0) < 0 && errno == EINTR) {
  }
  return status;
}

// Runs the work in a child with the plan; what the child wrote to its
// pipe, and how it ended.
inline int RunChild(const ChildPlan& a_plan, bool a_blRecord, const std::function<void()>& a_work, std::string* a_ptext) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    close(fds[0]);
    Plan() = a_plan;
    if (a_blRecord) Plan().iStepsFd = fds[1];
    else Plan().iReportFd = fds[1];
    OsFileSetStepHook(&Hook);
    a_work();
    OsFileSetStepHook(nullptr);
    _exit(0);
  }
  close(fds[1]);
  *a_ptext = ReadToEnd(fds[0]);
  close(fds[0]);
  return WaitFor(pid);
}

// The plan of a child whose write at the step's n-th arrival keeps only
// the bytes given.
inline ChildPlan CutPlan(const std::string& a_step, int a_iOccurrence, unsigned long a_u64Keep) {
  ChildPlan plan;
  snprintf(plan.szStep, sizeof plan.szStep, "%s", a_step.c_str());
  plan.iOccurrence = a_iOccurrence;
  plan.blCut = true;
  plan.u64Keep = a_u64Keep;
  return plan;
}

}  // namespace detail

// The steps the work reaches, in the order it reaches them (one entry per
// arrival); empty when the child did not end normally.  With a_refuse,
// every write at that step is refused (the hook answers 0 bytes), as on a
// file system that cannot do what the step asks.
inline std::vector<std::string> StepsOf(const std::function<void()>& a_work, const std::string& a_refuse = "") {
  detail::ChildPlan plan;
  snprintf(plan.szRefuse, sizeof plan.szRefuse, "%s", a_refuse.c_str());
  std::string text;
  int status = detail::RunChild(plan, true, a_work, &text);
  std::vector<std::string> steps;
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return steps;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) break;
    steps.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return steps;
}

// Runs the work in a child killed by SIGKILL at its a_iOccurrence-th
// arrival (from 1) at the step; a_refuse as for StepsOf.
inline Outcome RunKilledAt(const std::string& a_step, int a_iOccurrence, const std::function<void()>& a_work,
                           const std::string& a_refuse = "") {
  detail::ChildPlan plan;
  snprintf(plan.szStep, sizeof plan.szStep, "%s", a_step.c_str());
  snprintf(plan.szRefuse, sizeof plan.szRefuse, "%s", a_refuse.c_str());
  plan.iOccurrence = a_iOccurrence;
  std::string text;
  int status = detail::RunChild(plan, false, a_work, &text);
  if (status < 0) return Outcome::kFailed;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return Outcome::kKilledAtStep;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return Outcome::kFinished;
  return Outcome::kFailed;
}

// Runs the work in a child whose write at the step's a_iOccurrence-th
// arrival puts only a_u64Keep bytes; the child then goes on to its end.
inline Outcome RunCutAt(const std::string& a_step, int a_iOccurrence, unsigned long a_u64Keep,
                        const std::function<void()>& a_work) {
  const detail::ChildPlan plan = detail::CutPlan(a_step, a_iOccurrence, a_u64Keep);
  std::string text;
  int status = detail::RunChild(plan, false, a_work, &text);
  if (status < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return Outcome::kFailed;
  return text.empty() ? Outcome::kFinished : Outcome::kCutAtStep;
}

// Makes the observer answer the writer at every step it reaches, in the
// children the functions above run and, for work run in this process, here
// too (null: no observer, and no hook here).  The peer's answer then comes
// at the instant the writer's step is done, not after a poll.
inline void ObserveSteps(detail::StepObserver a_pfnObserver) {
  detail::Observer() = a_pfnObserver;
  OsFileSetStepHook(a_pfnObserver ? &detail::ObserverHook : nullptr);
}

// As RunCutAt, then killed by SIGKILL at the work's first arrival at
// a_thenKill after the cut: a write that a death or a power cut stopped
// inside it, its first bytes in the file.
inline Outcome RunCutThenKilledAt(const std::string& a_step, int a_iOccurrence, unsigned long a_u64Keep,
                                  const std::string& a_thenKill, const std::function<void()>& a_work) {
  detail::ChildPlan plan = detail::CutPlan(a_step, a_iOccurrence, a_u64Keep);
  snprintf(plan.szThenKill, sizeof plan.szThenKill, "%s", a_thenKill.c_str());
  std::string text;
  int status = detail::RunChild(plan, false, a_work, &text);
  if (status < 0) return Outcome::kFailed;
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL && !text.empty()) return Outcome::kKilledAtStep;
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return text.empty() ? Outcome::kFinished : Outcome::kCutAtStep;
  return Outcome::kFailed;
}

// Every (step, arrival) pair of a list of steps, in order: the kills a
// table makes of one writer.
inline std::vector<std::pair<std::string, int>> Arrivals(const std::vector<std::string>& a_steps) {
  std::vector<std::pair<std::string, int>> arrivals;
  for (size_t i = 0; i < a_steps.size(); i++) {
    int occurrence = 0;
    for (size_t j = 0; j <= i; j++)
      if (a_steps[j] == a_steps[i]) occurrence++;
    arrivals.emplace_back(a_steps[i], occurrence);
  }
  return arrivals;
}

// A live writer of another process, held at an instant of its work while
// the test looks at what the folder's next start does beside it: the work
// runs in a forked child and calls HoldOn (itself, or from a step hook),
// which tells the test what it holds and waits until the test releases or
// kills it.  A work that returns without holding ends its child.
class LiveHolder {
 public:
  LiveHolder() = default;
  LiveHolder(const LiveHolder&) = delete;
  LiveHolder& operator=(const LiveHolder&) = delete;
  ~LiveHolder() {
    if (m_pid > 0) Kill();
    CloseEnds();
  }

  // False when the child could not be made.
  bool Start(const std::function<void()>& a_work) {
    int said[2], release[2];
    if (pipe2(said, O_CLOEXEC) != 0) return false;
    if (pipe2(release, O_CLOEXEC) != 0) {
      close(said[0]);
      close(said[1]);
      return false;
    }
    fflush(stdout);
    fflush(stderr);
    m_pid = fork();
    if (m_pid == 0) {
      close(said[0]);
      close(release[1]);
      SaidFd() = said[1];
      ReleaseFd() = release[0];
      a_work();
      _exit(0);
    }
    close(said[1]);
    close(release[0]);
    m_said = said[0];
    m_release = release[1];
    return m_pid > 0;
  }

  // In the child: tells the test a_text and holds on.
  static void HoldOn(const std::string& a_text = "held") {
    detail::WriteAllOf(SaidFd(), a_text.data(), a_text.size());
    close(SaidFd());
    char byte;
    while (read(ReleaseFd(), &byte, 1) < 0 && errno == EINTR) {
    }
  }

  // What the child said once it holds; empty when it ended without
  // holding.
  std::string Said() {
    const std::string text = detail::ReadToEnd(m_said);
    close(m_said);
    m_said = -1;
    return text;
  }

  // The child let go, or killed as a process dies at any instant; its
  // status once it has ended.
  int Release() { return End(false); }
  int Kill() { return End(true); }

 private:
  static int& SaidFd() {
    static int s_fd = -1;
    return s_fd;
  }
  static int& ReleaseFd() {
    static int s_fd = -1;
    return s_fd;
  }
  int End(bool a_blKill) {
    if (m_pid <= 0) return -1;
    if (a_blKill) kill(m_pid, SIGKILL);
    CloseEnds();
    const int status = detail::WaitFor(m_pid);
    m_pid = -1;
    return status;
  }
  void CloseEnds() {
    for (int* fd : {&m_said, &m_release})
      if (*fd >= 0) {
        close(*fd);
        *fd = -1;
      }
  }

  pid_t m_pid = -1;
  int m_said = -1, m_release = -1;
};

}  // namespace killedwriter

#endif
