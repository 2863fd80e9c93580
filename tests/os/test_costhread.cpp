// Worker threads: the start handshake, commands and events, bounded stops,
// the procedure's own exit, and the process and processor queries.
#include <gtest/gtest.h>

#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosmem.h"
#include "os/os_costhread.h"
#include "os/os_costhreadimpl.h"
#include "os/os_costime.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"
#include "tests/support/thread_ends.h"

namespace {

using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point a_start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - a_start).count();
}

void SleepMs(int a_ms) { std::this_thread::sleep_for(std::chrono::milliseconds(a_ms)); }

// How long a test waits for something it expects before it fails: long
// enough for a loaded machine, short of the test's own time-out.
const long long kPatienceMs = 60000;

// What a procedure reports back to its test.
struct Probe {
  std::atomic<unsigned long long> tid{0};
  std::atomic<int> wakes{0};
  std::atomic<int> sawCommand{0};
  std::atomic<bool> release{false};
  std::atomic<bool> ended{false};
  std::atomic<int> destructors{0};
  std::atomic<bool> pastExit{false};
  std::atomic<bool> reported{false};  // the report an owner waits for
};

COsThread* Self(void* a_pv) { return (COsThread*)a_pv; }
Probe* ProbeOf(void* a_pv) { return (Probe*)Self(a_pv)->GetArg(); }

// The usual worker: wakes on its event until it is asked to halt.
void* EventLoop(void* a_pv) {
  Probe* p = ProbeOf(a_pv);
  p->tid = COsThread::GetThreadId();
  while (Self(a_pv)->GetCommand() == OS_THREADCMD_NONE) {
    if (Self(a_pv)->WaitForEvent(-1) != OS_STS_SUCCESS) break;
    if (Self(a_pv)->GetCommand() == OS_THREADCMD_NONE) p->wakes++;
  }
  p->sawCommand = Self(a_pv)->GetCommand();
  p->ended = true;
  return nullptr;
}

// A worker that ignores the halt until the test lets it go.
void* Stubborn(void* a_pv) {
  Probe* p = ProbeOf(a_pv);
  p->tid = COsThread::GetThreadId();
  while (!p->release) SleepMs(5);
  p->sawCommand = Self(a_pv)->GetCommand();
  p->ended = true;
  return nullptr;
}

struct CountsDestruction {
  Probe* p;
  ~CountsDestruction() { p->destructors++; }
};

void Deep(COsThread* a_pThread, Probe* a_p, int a_iDepth) {
  CountsDestruction guard{a_p};
  if (a_iDepth == 0) {
    a_pThread->Exit();
    a_p->pastExit = true;
    return;
  }
  std::string text(100, 'x');  // owns memory the unwinding must free
  Deep(a_pThread, a_p, a_iDepth - 1);
  a_p->pastExit = true;
}

void* ExitsDeep(void* a_pv) {
  Deep(Self(a_pv), ProbeOf(a_pv), 5);
  ProbeOf(a_pv)->pastExit = true;
  return nullptr;
}

void* StopsItself(void* a_pv) {
  Probe* p = ProbeOf(a_pv);
  CountsDestruction guard{p};
  while (!p->release) SleepMs(1);  // until the start has been confirmed
  Self(a_pv)->Stop(true, 70000);  // ignored
  p->wakes++;
  Self(a_pv)->Stop(false, 70000);  // ends us
  p->pastExit = true;
  return nullptr;
}

void* Throws(void*) { throw 42; }

void* Returns(void* a_pv) {
  ProbeOf(a_pv)->ended = true;
  return nullptr;
}

void* CountsCalls(void* a_pv) {
  ProbeOf(a_pv)->wakes++;
  return nullptr;
}

void* CountsCallsThenThrows(void* a_pv) {
  ProbeOf(a_pv)->wakes++;
  throw 42;
}

void* CountsCallsThenExits(void* a_pv) {
  ProbeOf(a_pv)->wakes++;
  Self(a_pv)->Exit();
  ProbeOf(a_pv)->pastExit = true;
  return nullptr;
}

// Ignores the halt until the test lets it go, then ends through Exit.
void* StubbornThenExits(void* a_pv) {
  Stubborn(a_pv);
  Self(a_pv)->Exit();
  ProbeOf(a_pv)->pastExit = true;
  return nullptr;
}

// Whether a thread's name (the time prefix, then the given name) was made
// from the given name.
bool NamedFrom(const char* a_szName, const std::string& a_given) {
  const std::string name = a_szName;
  const std::string suffix = "-" + a_given;
  return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// A test seam set for a scope; cleared on leaving it, also when an
// assertion ends the test early.
class Seam {
 public:
  Seam(std::atomic<void (*)(const char*)>& a_seam, void (*a_pfnHook)(const char*)) : m_seam(a_seam) {
    m_seam = a_pfnHook;
  }
  ~Seam() { m_seam = nullptr; }

 private:
  std::atomic<void (*)(const char*)>& m_seam;
};

// New threads of one given name held before they take their start until
// the test lets them go; the start's wait shortened meanwhile.
class HeldStarts {
 public:
  HeldStarts(const char* a_szName, int a_iStartWaitMs) : m_given(a_szName) {
    s_pheld = this;
    g_iOsThreadStartWaitMs = a_iStartWaitMs;
    g_pfnOsThreadBeforeStart = Hook;
  }
  ~HeldStarts() {
    Release();
    g_pfnOsThreadBeforeStart = nullptr;
    g_iOsThreadStartWaitMs = 5000;
    s_pheld = nullptr;
  }
  // The kernel id of the held thread, once it waits in the hook; 0 when it
  // never came.
  unsigned long long AwaitHeld() {
    std::unique_lock<std::mutex> lock(m_mutex);
    m_changed.wait_for(lock, std::chrono::milliseconds(kPatienceMs), [this] { return m_tid != 0; });
    return m_tid;
  }
  void Release() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_released = true;
    m_changed.notify_all();
  }

 private:
  static void Hook(const char* a_szName) {
    HeldStarts* held = s_pheld;
    if (!held || !NamedFrom(a_szName, held->m_given)) return;
    std::unique_lock<std::mutex> lock(held->m_mutex);
    held->m_tid = (unsigned long long)syscall(SYS_gettid);
    held->m_changed.notify_all();
    held->m_changed.wait(lock, [held] { return held->m_released; });
  }
  static std::atomic<HeldStarts*> s_pheld;
  const std::string m_given;
  std::mutex m_mutex;
  std::condition_variable m_changed;
  unsigned long long m_tid = 0;
  bool m_released = false;
};
std::atomic<HeldStarts*> HeldStarts::s_pheld{nullptr};

}  // namespace

TEST(Thread, StartConfirmsTheThreadRunsAndRefusesASecondStart) {
  COsThread t;
  Probe p;
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
  EXPECT_EQ(OS_THREADSTATUS_GONE, t.GetStatus());
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000)) << "never started: returns at once";
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, t.Start("none", nullptr, &p));
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("worker", EventLoop, &p));
  // Started means the thread exists and has recorded its kernel id.
  EXPECT_NE(0u, t.GetId());
  EXPECT_NE((unsigned long long)syscall(SYS_gettid), t.GetId());
  EXPECT_EQ(OS_THREADSTATE_RUNNING, t.GetState());
  EXPECT_EQ(OS_THREADSTATUS_ALIVE, t.GetStatus());
  EXPECT_EQ(&p, t.GetArg());
  EXPECT_EQ(OS_STS_FAIL, t.Start("again", EventLoop, &p));
  t.SetUserStatus(17);
  EXPECT_EQ(17, t.GetUserStatus());
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
  EXPECT_LT(MsSince(start), 35000) << "a worker waiting on its event halts at once";
  EXPECT_TRUE(p.ended);
  EXPECT_EQ(OS_THREADCMD_HALT, p.sawCommand);
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
  EXPECT_EQ(OS_THREADCMD_NONE, t.GetCommand());
  EXPECT_EQ(t.GetId(), p.tid);

  Probe again;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start(nullptr, EventLoop, &again)) << "a stopped object starts again";
  t.Stop(false, 70000);
  EXPECT_TRUE(again.ended);
}

TEST(Thread, EventsWakeTheWorkerAndCommandsAreRefusedWhenTheyCannotLand) {
  COsThread t;
  Probe p;
  EXPECT_EQ(OS_STS_FAIL, t.SetCommand(OS_THREADCMD_HALT, true)) << "stopped";
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("events", EventLoop, &p));
  for (int i = 1; i <= 3; ++i) {
    t.SetEvent(1);
    auto start = Clock::now();
    while (p.wakes < i && MsSince(start) < kPatienceMs) SleepMs(1);
    EXPECT_EQ(i, p.wakes);
  }
  EXPECT_EQ(OS_STS_SUCCESS, t.SetCommand(OS_THREADCMD_HALT, true));
  EXPECT_EQ(OS_STS_BUSY, t.SetCommand(OS_THREADCMD_HALT, true)) << "a halt is pending";
  auto start = Clock::now();
  while (!p.ended && MsSince(start) < kPatienceMs) SleepMs(1);
  EXPECT_TRUE(p.ended);
  EXPECT_EQ(OS_THREADSTATUS_GONE, t.GetStatus()) << "the thread has returned";
  t.Stop(false, 70000);
  EXPECT_EQ(3, p.wakes);
}

TEST(Thread, StopGivesUpOnAThreadThatIgnoresTheHaltAndLeavesItRunning) {
  COsThread t;
  Probe stubborn;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("stubborn", Stubborn, &stubborn));
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 300));
  long long took = MsSince(start);
  EXPECT_GE(took, 290);
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
  EXPECT_TRUE(COsThread::IsThreadRunning(stubborn.tid)) << "never cancelled";

  // The object goes on with a new thread; the old one still sees its halt.
  Probe fresh;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("fresh", EventLoop, &fresh));
  EXPECT_EQ(OS_THREADCMD_NONE, t.GetCommand());
  stubborn.release = true;
  start = Clock::now();
  while (!stubborn.ended && MsSince(start) < kPatienceMs) SleepMs(1);
  EXPECT_TRUE(stubborn.ended);
  EXPECT_EQ(OS_THREADCMD_HALT, stubborn.sawCommand);
  t.SetEvent(1);
  start = Clock::now();
  while (fresh.wakes < 1 && MsSince(start) < kPatienceMs) SleepMs(1);
  EXPECT_EQ(1, fresh.wakes);
  t.Stop(false, 70000);
  EXPECT_TRUE(fresh.ended);

  // A time-out of 0 gives up at once.
  Probe quick;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("quick", Stubborn, &quick));
  start = Clock::now();
  t.Stop(false, 0);
  EXPECT_LT(MsSince(start), 30000) << "no wait at all, not one without limit";
  quick.release = true;
  while (!quick.ended && MsSince(start) < kPatienceMs) SleepMs(1);
  EXPECT_EQ(OS_THREADCMD_HALT, quick.sawCommand);
}

// Held until the test lets it go, as a thread inside a device call that
// does not come back; then it looks whether its owner has gone on without
// it, as the device link does where such a call returns.
void* HeldThenLooks(void* a_pv) {
  Probe* p = ProbeOf(a_pv);
  CountsDestruction guard{p};
  p->tid = COsThread::GetThreadId();
  while (!p->release) SleepMs(1);
  COsThread::ExitIfLeftBehind();
  p->pastExit = true;
  return nullptr;
}

// A stop run on a thread of the test: whether it returned within the
// patience is looked at while the procedure is still held; letting the
// procedure go ends a stop that never returned, so that the test goes on.
class StopOnAThread {
 public:
  StopOnAThread(COsThread& a_thread, unsigned long a_u32Ms)
      : m_stopper([this, &a_thread, a_u32Ms] {
          a_thread.Stop(false, a_u32Ms);
          m_returned = true;
        }) {}
  ~StopOnAThread() { m_stopper.join(); }
  bool AwaitReturned() {
    const auto start = Clock::now();
    while (!m_returned && MsSince(start) < kPatienceMs) SleepMs(1);
    return m_returned;
  }
  void LetGo(Probe& a_probe) {
    a_probe.release = true;
    m_stopper.join();
    m_stopper = std::thread([] {});
  }

 private:
  std::atomic<bool> m_returned{false};
  std::thread m_stopper;
};

// Waits for the object's left-behind threads to end; false when they never
// did.
bool AwaitNoneLeftBehind(COsThread& a_thread) {
  const auto start = Clock::now();
  while (a_thread.HasThreadLeftBehind() && MsSince(start) < kPatienceMs) SleepMs(1);
  return !a_thread.HasThreadLeftBehind();
}

// The halt asked before the stop (an owner that asks, waits on its own,
// then stops) used to send the stop into a join without a bound.  The stop
// gives up by its time-out like any other and leaves the thread behind;
// the thread, let go, ends where it looks, running its destructors and
// nothing after; the object goes on with a fresh thread.  A time-out of 0
// gives up at once.
TEST(Thread, AStopAfterAHaltAlreadyAskedLeavesAThreadThatNeverComesBackBehind) {
  COsThread t;
  for (unsigned long timeout : {200ul, 0ul}) {
    SCOPED_TRACE(timeout);
    Probe held;
    ASSERT_EQ(OS_STS_SUCCESS, t.Start("held", HeldThenLooks, &held));
    ASSERT_EQ(OS_STS_SUCCESS, t.SetCommand(OS_THREADCMD_HALT, true));
    StopOnAThread stop(t, timeout);
    const bool answered = stop.AwaitReturned();
    EXPECT_TRUE(answered) << "the stop after a halt already asked did not return while its thread was held";
    if (answered) {
      EXPECT_TRUE(t.HasThreadLeftBehind());
      EXPECT_TRUE(COsThread::IsThreadRunning(held.tid)) << "never cancelled";
      EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
    }
    stop.LetGo(held);
    EXPECT_TRUE(AwaitNoneLeftBehind(t)) << "the thread left behind never ended";
    if (answered) {
      EXPECT_FALSE(held.pastExit) << "the thread went on after its owner gave up on it";
      EXPECT_EQ(1, held.destructors);
    }
  }

  Probe fresh;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("fresh", HeldThenLooks, &fresh));
  StopOnAThread stop(t, 70000);
  stop.LetGo(fresh);
  EXPECT_TRUE(stop.AwaitReturned());
  EXPECT_TRUE(fresh.pastExit) << "a thread nobody gave up on ended where it looked";
  EXPECT_FALSE(t.HasThreadLeftBehind());
  // Not a worker: nothing happens.
  COsThread::ExitIfLeftBehind();
}

// A halt asked before the stop of a thread that heeds it: the stop joins it
// within its bound and leaves nothing behind.
TEST(Thread, AStopAfterAHaltAlreadyAskedJoinsAThreadThatEnds) {
  COsThread t;
  Probe p;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("heeds", EventLoop, &p));
  ASSERT_EQ(OS_STS_SUCCESS, t.SetCommand(OS_THREADCMD_HALT, true));
  StopOnAThread stop(t, 70000);
  EXPECT_TRUE(stop.AwaitReturned());
  stop.LetGo(p);
  EXPECT_TRUE(p.ended);
  EXPECT_FALSE(t.HasThreadLeftBehind());
}

TEST(Thread, ExitFromDeepInTheStackRunsEveryDestructor) {
  COsThread t;
  Probe p;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("exits", ExitsDeep, &p));
  EXPECT_EQ(OS_STS_SUCCESS, t.ThreadWait(5000));
  EXPECT_EQ(6, p.destructors) << "one guard per frame of the call chain";
  EXPECT_FALSE(p.pastExit);
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
  EXPECT_EQ(OS_THREADSTATUS_GONE, t.GetStatus());
  EXPECT_EQ(OS_STS_TIMEOUT, t.ThreadWait(0)) << "0 never waits, even for an ended thread";

  // Exit from any other thread does nothing.
  Probe other;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("other", EventLoop, &other));
  t.Exit();
  EXPECT_EQ(OS_THREADSTATE_RUNNING, t.GetState());
  EXPECT_EQ(OS_STS_TIMEOUT, t.ThreadWait(50));
  t.Stop(false, 70000);
}

TEST(Thread, StopFromTheThreadItselfEndsItUnlessToldToIgnoreIt) {
  COsThread t;
  Probe p;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("self", StopsItself, &p));
  p.release = true;
  auto start = Clock::now();
  while (p.destructors == 0 && MsSince(start) < kPatienceMs) SleepMs(1);
  EXPECT_EQ(1, p.wakes) << "the ignored stop let it go on";
  EXPECT_EQ(1, p.destructors);
  EXPECT_FALSE(p.pastExit);
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
  Probe again;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("again", EventLoop, &again));
  t.Stop(false, 70000);
}

TEST(Thread, CrashOrReturnOfTheProcedureEndsTheThread) {
  COsThread crash;
  Probe p;
  ASSERT_EQ(OS_STS_SUCCESS, crash.Start("crash", Throws, &p));
  EXPECT_EQ(OS_STS_SUCCESS, crash.ThreadWait(5000)) << "a caught crash stops the object";

  COsThread plain;
  Probe q;
  ASSERT_EQ(OS_STS_SUCCESS, plain.Start("plain", Returns, &q));
  EXPECT_EQ(OS_STS_TIMEOUT, plain.ThreadWait(100)) << "returning leaves the state running";
  EXPECT_EQ(OS_STS_SUCCESS, plain.Stop(false, 70000));
  EXPECT_EQ(OS_THREADSTATE_STOPPED, plain.GetState());
}

// A start whose wait runs out before the new thread has taken it answers
// failure, and then nothing of that start runs: the thread, let go only
// after the answer, ends without calling the procedure.  The object is
// stopped and starts again.
TEST(Thread, AStartThatGaveUpOnItsThreadLeavesNothingRunning) {
  Probe p;
  {
    COsThread t;
    {
      HeldStarts held("late", 20);
      EXPECT_EQ(OS_STS_FAIL, t.Start("late", CountsCalls, &p));
      const unsigned long long tid = held.AwaitHeld();
      ASSERT_NE(0u, tid) << "the new thread never reached its start";
      EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
      held.Release();
      ASSERT_TRUE(testsupport::AwaitThreadGone(tid)) << "the thread of the failed start still runs";
    }
    EXPECT_EQ(0, p.wakes) << "the procedure of a failed start ran";
    EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
    EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());

    Probe again;
    ASSERT_EQ(OS_STS_SUCCESS, t.Start("again", EventLoop, &again));
    EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
    EXPECT_TRUE(again.ended);
    EXPECT_EQ(0, p.wakes);
  }
  EXPECT_EQ(0, p.wakes);
}

// Another thread may stop the object as soon as its procedure has run, as
// a GUI's dispatcher stops the thread that started the GUI, before the start
// has looked again.  The start still answers that its thread ran.
TEST(Thread, AStartWhoseThreadAnotherThreadStoppedMeanwhileAnswersSuccess) {
  static COsThread* s_pthread;
  static Probe* s_pprobe;
  COsThread t;
  Probe p;
  s_pthread = &t;
  s_pprobe = &p;
  g_pfnOsThreadStartWaited = [](const char* a_szName) {
    if (!NamedFrom(a_szName, "stopped")) return;
    const auto start = Clock::now();
    while (s_pprobe->wakes == 0 && MsSince(start) < kPatienceMs) SleepMs(1);
    std::thread([] { s_pthread->Stop(false, 70000); }).join();
  };
  EXPECT_EQ(OS_STS_SUCCESS, t.Start("stopped", CountsCalls, &p));
  g_pfnOsThreadStartWaited = nullptr;
  EXPECT_EQ(1, p.wakes);
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));

  Probe again;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("again", EventLoop, &again));
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
  EXPECT_TRUE(again.ended);
}

// How a procedure ends: by a crash, by Exit (both stop the object at once),
// or by returning (the object stays running until a stop).
struct ProcedureEnd {
  const char* szName;
  OsThreadProc proc;
};

void PrintTo(const ProcedureEnd& a_end, std::ostream* a_pos) { *a_pos << a_end.szName; }

class ThreadStartOfAShortProcedure : public ::testing::TestWithParam<ProcedureEnd> {};

// The start reads its thread's start gate, then the run state.  A procedure
// that runs and ends between the two reads has run: the start answers
// success and the procedure has run once.  The order is forced: the new
// thread is held before its gate until the start has read the gate open,
// then let go and waited for to its end before the start reads the state.
TEST_P(ThreadStartOfAShortProcedure, RunningAndEndingBetweenTheStartsTwoReadsIsAnsweredStarted) {
  static HeldStarts* s_pheld;
  static std::string s_given;
  static std::atomic<int> s_looks;
  static std::atomic<bool> s_ended;
  const ProcedureEnd& end = GetParam();
  COsThread t;
  Probe p;
  HeldStarts held(end.szName, (int)kPatienceMs);
  s_pheld = &held;
  s_given = end.szName;
  s_looks = 0;
  s_ended = false;
  {
    Seam looked(g_pfnOsThreadStartLooked, [](const char* a_szName) {
      if (!NamedFrom(a_szName, s_given) || s_looks++ > 0) return;
      const unsigned long long tid = s_pheld->AwaitHeld();
      s_pheld->Release();
      s_ended = tid != 0 && testsupport::AwaitThreadGone(tid);
    });
    EXPECT_EQ(OS_STS_SUCCESS, t.Start(end.szName, end.proc, &p)) << "a start whose procedure ran answered failure";
  }
  ASSERT_LT(0, s_looks.load()) << "the start never read an open gate: the order was not forced";
  ASSERT_TRUE(s_ended) << "the new thread did not run to its end while the start was held";
  EXPECT_EQ(1, p.wakes) << "the procedure ran " << p.wakes << " times";
  EXPECT_FALSE(p.pastExit);
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());

  Probe again;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("again", EventLoop, &again)) << "the object starts again";
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
  EXPECT_TRUE(again.ended);
  EXPECT_EQ(1, p.wakes);
}

INSTANTIATE_TEST_SUITE_P(EachEnd, ThreadStartOfAShortProcedure,
                         ::testing::Values(ProcedureEnd{"crash", CountsCallsThenThrows},
                                           ProcedureEnd{"exit", CountsCallsThenExits},
                                           ProcedureEnd{"return", CountsCalls}),
                         [](const ::testing::TestParamInfo<ProcedureEnd>& a_info) { return a_info.param.szName; });

// A bounded wait for a thread's end (a stop's or ThreadWait's), asked with
// a time-out of 1 ms: how it is asked and the procedure that ends once let go.
struct EndWait {
  const char* szName;
  OsThreadProc proc;
  EOSSTS (*pfnWait)(COsThread& a_thread);
};

void PrintTo(const EndWait& a_wait, std::ostream* a_pos) { *a_pos << a_wait.szName; }

const testsupport::PlatformSetup kEndWaitSetup = {"thrtest", "thrtest.log", 0, nullptr, false, false};

class ThreadEndWait : public testsupport::PlatformTest, public ::testing::WithParamInterface<EndWait> {
 protected:
  ThreadEndWait() : PlatformTest(kEndWaitSetup) {}
};

// A wait reads the clock and the thread's state.  A thread that ends
// between the two reads, while the deadline passes, ended before the wait
// gave up: the wait sees it ended, a stop joins it instead of leaving it
// detached, and ThreadWait answers that it ended.  The order is forced: the
// thread ignores the halt until the wait has made its first read, and is
// then waited for to its end and the deadline let pass before the second.
TEST_P(ThreadEndWait, AThreadThatEndedBetweenTheWaitsTwoReadsIsNotTakenForATimeOut) {
  static COsThread* s_pthread;
  static Probe* s_pprobe;
  static std::string s_given;
  static std::atomic<int> s_looks;
  static std::atomic<bool> s_ended;
  const EndWait& wait = GetParam();
  COsThread t;
  Probe p;
  s_pthread = &t;
  s_pprobe = &p;
  s_given = wait.szName;
  s_looks = 0;
  s_ended = false;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start(wait.szName, wait.proc, &p));
  EOSSTS sts;
  {
    Seam looked(g_pfnOsThreadWaitLooked, [](const char* a_szName) {
      if (!NamedFrom(a_szName, s_given) || s_looks++ > 0) return;
      const unsigned long long tid = s_pthread->GetId();
      s_pprobe->release = true;
      s_ended = testsupport::AwaitThreadGone(tid);
      // The wait's deadline, 1 ms after it began (before this call), passes.
      const long long since = OsTimeMonotonicMs();
      while (OsTimeMonotonicMs() <= since + 1) SleepMs(1);
    });
    sts = wait.pfnWait(t);
  }
  ASSERT_LT(0, s_looks.load()) << "the wait never looked: the order was not forced";
  ASSERT_TRUE(s_ended) << "the thread did not end when let go";
  EXPECT_EQ(OS_STS_SUCCESS, sts) << "a time-out answered for a thread that had ended";
  EXPECT_FALSE(Logged("thr>>> something is wrong, a thread we asked to stop isn't terminating")) << LogText();
  EXPECT_TRUE(p.ended);
  EXPECT_FALSE(p.pastExit);
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
  EXPECT_EQ(OS_THREADSTATE_STOPPED, t.GetState());
}

INSTANTIATE_TEST_SUITE_P(
    EachWait, ThreadEndWait,
    ::testing::Values(EndWait{"stop", Stubborn, [](COsThread& a_thread) { return a_thread.Stop(false, 1); }},
                      EndWait{"threadwait", StubbornThenExits,
                              [](COsThread& a_thread) { return a_thread.ThreadWait(1); }}),
    [](const ::testing::TestParamInfo<EndWait>& a_info) { return a_info.param.szName; });

// Reports itself started, then runs until it is asked to halt.
void* ReportsThenLoops(void* a_pv) {
  ProbeOf(a_pv)->reported = true;
  return EventLoop(a_pv);
}

// An owner's wait for its thread's report ends once the thread has ended
// without it, however it ended; a thread that reports is waited for and
// keeps running.
struct UnreportedEnd {
  const char* szName;
  OsThreadProc proc;
  bool blDiesBeforeTheProcedure;
};

void PrintTo(const UnreportedEnd& a_end, std::ostream* a_pos) { *a_pos << a_end.szName; }

class ThreadReportWait : public ::testing::TestWithParam<UnreportedEnd> {};

TEST_P(ThreadReportWait, AnOwnersWaitForAReportEndsWhenItsThreadEndedWithoutIt) {
  const UnreportedEnd& end = GetParam();
  Probe p;
  COsThread t;
  std::unique_ptr<testsupport::ProcedureDies> dies;
  if (end.blDiesBeforeTheProcedure) dies = std::make_unique<testsupport::ProcedureDies>("unreported");
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("unreported", end.proc, &p));
  const bool reported = testsupport::ReturnsWithin<bool>(
      std::string("the wait for the report of a thread that ") + end.szName,
      [&] { return t.AwaitReported([&p] { return p.reported.load(); }); });
  EXPECT_FALSE(reported);
  EXPECT_EQ(OS_THREADSTATUS_GONE, t.GetStatus());
  if (dies) {
    EXPECT_EQ(1, dies->Died());
  }
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
}

INSTANTIATE_TEST_SUITE_P(EachEnd, ThreadReportWait,
                         ::testing::Values(UnreportedEnd{"Returns", Returns, false},
                                           UnreportedEnd{"Throws", Throws, false},
                                           UnreportedEnd{"Exits", CountsCallsThenExits, false},
                                           UnreportedEnd{"DiesBeforeItsProcedure", EventLoop, true}),
                         [](const ::testing::TestParamInfo<UnreportedEnd>& a_info) { return a_info.param.szName; });

TEST(Thread, AnOwnersWaitForAReportOfARunningThreadEndsWithTheReport) {
  Probe p;
  COsThread t;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("reporting", ReportsThenLoops, &p));
  EXPECT_TRUE(t.AwaitReported([&p] { return p.reported.load(); }));
  EXPECT_EQ(OS_THREADSTATUS_ALIVE, t.GetStatus()) << "the report was taken for the thread's end";
  EXPECT_EQ(OS_STS_SUCCESS, t.Stop(false, 70000));
  EXPECT_TRUE(p.ended);
}

TEST(Thread, DestroyingARunningObjectStopsItsThread) {
  Probe p;
  {
    COsThread t;
    ASSERT_EQ(OS_STS_SUCCESS, t.Start("owned", EventLoop, &p));
  }
  EXPECT_TRUE(p.ended);
}

TEST(Thread, AffinityOfARunningThread) {
  if (sysconf(_SC_NPROCESSORS_ONLN) < 2) GTEST_SKIP() << "one processor: affinity is not asked";
  COsThread t;
  Probe p;
  ASSERT_EQ(OS_STS_SUCCESS, t.Start("affinity", EventLoop, &p));
  long long all = t.AffinityGetMask();
  EXPECT_NE(0, all);
  long long first = all & -all;
  EXPECT_EQ(OS_STS_SUCCESS, t.AffinitySetMask(first));
  EXPECT_EQ(first, t.AffinityGetMask());
  EXPECT_EQ(OS_STS_FAIL, t.AffinitySetMask(0)) << "names no processor";
  EXPECT_EQ(OS_STS_SUCCESS, t.AffinitySetMask(all));
  t.Stop(false, 70000);
}

// ---------------------------------------------------------------------------
// Process queries

TEST(ThreadQueries, IdsAndIntegrity) {
  EXPECT_EQ((unsigned long long)syscall(SYS_gettid), COsThread::GetThreadId());
  EXPECT_EQ((unsigned long long)getpid(), COsThread::GetProcessId());
  EXPECT_TRUE(COsThread::IsThreadRunning(COsThread::GetThreadId()));
  EXPECT_FALSE(COsThread::IsThreadRunning(0x7ffffff0ULL));
  EXPECT_EQ(geteuid() == 0 ? OS_THREADINTEGRITY_HIGH : OS_THREADINTEGRITY_MEDIUM, COsThread::GetProcessIntegrity());
  EXPECT_STREQ("medium", OsThreadIntegrityName(OS_THREADINTEGRITY_MEDIUM));
  uint64_t word = ~0ULL;
  OsHwBp::SetBits(word, 16, 4, 0x5);
  EXPECT_EQ(0xFFFFFFFFFFF5FFFFULL, word);
}

// The id is kept per thread; a forked child, a new thread, has its own.
TEST(ThreadQueries, ThreadIdsOfOtherThreadsAndOfAForkedChild) {
  const unsigned long long mine = COsThread::GetThreadId();
  unsigned long long other = 0;
  std::thread t([&] { other = COsThread::GetThreadId(); });
  t.join();
  EXPECT_NE(0ULL, other);
  EXPECT_NE(mine, other);
  EXPECT_EQ(mine, COsThread::GetThreadId());
  pid_t pid = fork();
  if (pid == 0) _exit(COsThread::GetThreadId() == (unsigned long long)syscall(SYS_gettid) ? 0 : 1);
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(ThreadQueries, StartTimeOfThisProcessAndOfAChild) {
  time_t now = time(nullptr);
  unsigned long long mine = COsThread::GetProcessStartTime(0);
  EXPECT_LE(mine, (unsigned long long)now + 1);
  EXPECT_GT(mine + 3600, (unsigned long long)now) << "this test program started a moment ago";

  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  COsThread child;
  ASSERT_EQ(OS_STS_SUCCESS, child.Spawn(0, "/bin/sleep", "sleep", "5", nullptr));
  unsigned long long started = COsThread::GetProcessStartTime(child.SpawnProcessId());
  EXPECT_GE(started + 2, (unsigned long long)now);
  EXPECT_LE(started, (unsigned long long)time(nullptr) + 1);
  EXPECT_GE(started, mine);
  child.SpawnStop(1000);
  EXPECT_EQ(0u, COsThread::GetProcessStartTime(0x7ffffff0ULL));
}

TEST(ThreadQueries, FindProcessByNameReadsTheProcessList) {
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  testsupport::TempDir dir;
  // A uniquely named copy of sleep, so that no other process matches.
  std::string name = "drvfind" + std::to_string(getpid());
  std::string program = dir / name;
  testsupport::WriteFileText(program, testsupport::ReadFileText("/bin/sleep"));
  chmod(program.c_str(), 0755);
  COsThread child;
  ASSERT_EQ(OS_STS_SUCCESS, child.Spawn(0, program.c_str(), name.c_str(), "30", nullptr));
  unsigned long long pid = child.SpawnProcessId();
  ASSERT_NE(0u, pid);

  struct passwd* me = getpwuid(geteuid());
  ASSERT_NE(nullptr, me);
  std::string myName = me->pw_name;
  std::string unknown = "no-such-program-" + std::to_string(getpid());
  struct Case {
    std::string names;
    const char* user;
    EOSSTS expected;
  } cases[] = {
      {"/some/folder/" + name, nullptr, OS_STS_SUCCESS},
      {unknown + "|" + name, "", OS_STS_SUCCESS},
      {"/X/" + std::string("DRVFIND") + std::to_string(getpid()), nullptr, OS_STS_SUCCESS},  // lowered
      {name, myName.c_str(), OS_STS_SUCCESS},
      {name, "no-such-user-xyz", OS_STS_FAIL},
      {unknown, nullptr, OS_STS_FAIL},
  };
  for (const Case& c : cases) {
    unsigned long long ids[3] = {7, 7, 7};
    EOSSTS sts = COsThread::FindProcessByName(c.names.c_str(), 0, ids, 3, c.user);
    EXPECT_EQ(c.expected, sts) << c.names << " / " << (c.user ? c.user : "(null)");
    EXPECT_EQ(sts == OS_STS_SUCCESS ? pid : 0u, ids[0]) << c.names;
    EXPECT_EQ(0u, ids[1]);
  }
  // Another user's processes only.
  const char* other = geteuid() == 0 ? "nobody" : "root";
  if (getpwnam(other)) {
    EXPECT_EQ(OS_STS_FAIL, COsThread::FindProcessByName(name.c_str(), 0, nullptr, 0, other));
  }
  EXPECT_EQ(OS_STS_FAIL, COsThread::FindProcessByName(nullptr, 0, nullptr, 0, nullptr));
  child.SpawnStop(1000);
}

TEST(ThreadQueries, IsProcessRunningAnswersForChildren) {
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  COsThread child;
  ASSERT_EQ(OS_STS_SUCCESS, child.Spawn(0, "/bin/sleep", "sleep", "0.2", nullptr));
  unsigned long long pid = child.SpawnProcessId();
  EXPECT_TRUE(COsThread::IsProcessRunning(pid, false));
  SleepMs(600);
  EXPECT_TRUE(COsThread::IsProcessRunning(pid, true)) << "ended: the caller's value";
  EXPECT_FALSE(COsThread::IsProcessRunning(pid, true)) << "reaped: no longer a child";
  EXPECT_FALSE(COsThread::IsProcessRunning(1, true)) << "not a child of ours";
}
