// Time records, time texts, deadlines, the performance tick and the timer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>

#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

OsTimeRecord Record(int a_year, int a_month, int a_day, int a_hour, int a_minute, int a_second, int a_ms) {
  OsTimeRecord r = {};
  r.u16Year = (unsigned short)a_year;
  r.u16Month = (unsigned short)a_month;
  r.u16Day = (unsigned short)a_day;
  r.u16Hour = (unsigned short)a_hour;
  r.u16Minute = (unsigned short)a_minute;
  r.u16Second = (unsigned short)a_second;
  r.u16Milliseconds = (unsigned short)a_ms;
  return r;
}

// The precise wall clock: time() reads a coarse clock that can trail the
// one the time records are made from by a tick.
time_t NowUtc() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  return now.tv_sec;
}

time_t RecordToUtc(const OsTimeRecord& a_record) {
  time_t t = 0;
  EXPECT_EQ(OS_STS_SUCCESS, COsTime::ConvertSystemToTimet(&a_record, &t));
  return t;
}

// Waits up to a_seconds for a condition, polling.
template <class F>
bool WaitFor(F a_condition, double a_seconds = 60.0) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(a_seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (a_condition()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return a_condition();
}

}  // namespace

TEST(TimeDifference, WorkedExamples) {
  struct Case {
    const char* name;
    OsTimeRecord a, b;
    long long expected;
  } cases[] = {
      // Across days only whole seconds count.
      {"across days", Record(2024, 3, 2, 0, 0, 0, 100), Record(2024, 3, 1, 23, 59, 59, 900), 1000},
      {"within a day", Record(2024, 3, 1, 12, 0, 1, 100), Record(2024, 3, 1, 12, 0, 0, 900), 200},
      {"within a day, negative", Record(2024, 3, 1, 12, 0, 0, 900), Record(2024, 3, 1, 12, 0, 1, 100), -200},
      {"across a year end", Record(2025, 1, 1, 0, 0, 1, 0), Record(2024, 12, 31, 23, 59, 59, 0), 2000},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, COsTime::GetDifference(&c.a, &c.b)) << c.name;
  OsTimeRecord r = Record(2024, 1, 1, 0, 0, 0, 0);
  // A null record reads the same as a real difference of minus one millisecond.
  EXPECT_EQ(-1, COsTime::GetDifference(nullptr, &r));
  EXPECT_EQ(-1, COsTime::GetDifference(&r, nullptr));
}

TEST(TimeSpec, DeadlinesFromABase) {
  timespec base = {10, 600000000};
  timespec out = {};
  COsTime::CalculateTimeSpec(&out, 1500, &base);
  EXPECT_EQ(12, out.tv_sec);
  EXPECT_EQ(100000000, out.tv_nsec);

  COsTime::CalculateTimeSpec(&out, 400, &base);
  EXPECT_EQ(11, out.tv_sec);
  EXPECT_EQ(0, out.tv_nsec);

  COsTime::CalculateTimeSpec(&out, 0, &base);
  EXPECT_EQ(10, out.tv_sec);
  EXPECT_EQ(600000000, out.tv_nsec);

  // -1: no limit, which is 365 days later at 0 ns.
  COsTime::CalculateTimeSpec(&out, -1, &base);
  EXPECT_EQ(10 + 31536000, out.tv_sec);
  EXPECT_EQ(0, out.tv_nsec);
}

TEST(TimeSpec, DeadlinesFromNowOnTheRequestedClock) {
  for (clockid_t clock : {CLOCK_REALTIME, CLOCK_MONOTONIC}) {
    timespec before, out, after;
    clock_gettime(clock, &before);
    if (clock == CLOCK_REALTIME)
      COsTime::CalculateTimeSpec(&out, 2000, nullptr);
    else
      COsTime::CalculateTimeSpec(&out, 2000, nullptr, CLOCK_MONOTONIC);
    clock_gettime(clock, &after);
    // The deadline is two seconds after a reading taken during the call.
    double fromBefore = (out.tv_sec - before.tv_sec) + (out.tv_nsec - before.tv_nsec) / 1e9;
    double fromAfter = (out.tv_sec - after.tv_sec) + (out.tv_nsec - after.tv_nsec) / 1e9;
    EXPECT_GE(fromBefore, 2.0) << clock;
    EXPECT_LE(fromAfter, 2.0) << clock;
  }
}

TEST(PerformanceTick, CountsOnTheMonotonicClock) {
  EXPECT_EQ(1000000000LL, OsTimeGetPerformanceResolution());
  timespec mono, later;
  clock_gettime(CLOCK_MONOTONIC, &mono);
  long long tick = OsTimeGetPerformanceTick();
  clock_gettime(CLOCK_MONOTONIC, &later);
  long long monoNs = (long long)mono.tv_sec * 1000000000LL + mono.tv_nsec;
  long long laterNs = (long long)later.tv_sec * 1000000000LL + later.tv_nsec;
  // The tick is the monotonic clock, not the wall clock (which is decades
  // ahead of the time since boot): it lies between two readings around it.
  EXPECT_GE(tick, monoNs);
  EXPECT_LE(tick, laterNs);

  long long start = OsTimeGetPerformanceTick();
  COsTime::Sleep(30, __FILE__, __LINE__);
  double elapsed = OsTimeGetPerformanceDiff(start);
  EXPECT_GE(elapsed, 0.030);
  // Not the thousandfold a unit mix-up would give.
  EXPECT_LT(elapsed, 10.0);
}

TEST(Sleep, ZeroAndNegative) {
  long long start = OsTimeGetPerformanceTick();
  COsTime::Sleep(-5, __FILE__, __LINE__);
  COsTime::Sleep(0, __FILE__, __LINE__);
  // A negative time taken as a huge unsigned one would sleep for weeks.
  EXPECT_LT(OsTimeGetPerformanceDiff(start), 10.0);
}

TEST(TimeRecords, ClockReadingsAndConversions) {
  OsTimeRecord r;
  unsigned long extra = 77;
  time_t before = NowUtc();
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::GetSystemTime(&r, &extra));
  time_t after = NowUtc();
  EXPECT_EQ(0UL, extra);
  EXPECT_GE(RecordToUtc(r), before);
  EXPECT_LE(RecordToUtc(r), after);
  EXPECT_LT(r.u16Milliseconds, 1000);
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsTime::GetSystemTime(nullptr, nullptr));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsTime::GetLocalTime(nullptr, 0, nullptr));

  // A given time_t breaks down with milliseconds 0 and the day of week.
  time_t t = 1709251200;  // 2024-03-01 00:00:00 UTC, a Friday
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::ConvertTimetToSystem(&t, &r));
  EXPECT_EQ(2024, r.u16Year);
  EXPECT_EQ(3, r.u16Month);
  EXPECT_EQ(1, r.u16Day);
  EXPECT_EQ(5, r.u16DayOfWeek);
  EXPECT_EQ(0, r.u16Hour);
  EXPECT_EQ(0, r.u16Milliseconds);

  struct tm local;
  localtime_r(&t, &local);
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::GetLocalTime(&r, (long long)t, nullptr));
  EXPECT_EQ(local.tm_hour, r.u16Hour);
  EXPECT_EQ(local.tm_mday, r.u16Day);

  // Out-of-range fields are normalised: 32 January is 1 February.
  OsTimeRecord overflow = Record(2024, 1, 32, 0, 0, 0, 0);
  time_t converted = 0;
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::ConvertSystemToTimet(&overflow, &converted));
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::ConvertTimetToSystem(&converted, &r));
  EXPECT_EQ(2, r.u16Month);
  EXPECT_EQ(1, r.u16Day);
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsTime::ConvertSystemToTimet(nullptr, &converted));
}

TEST(TimeTexts, CompactForms) {
  OsTimeRecord r = Record(2024, 1, 31, 23, 59, 58, 7);
  char text[64];
  memset(text, 'x', sizeof text);
  EXPECT_EQ(OS_STS_FAIL, COsTime::GetStringTime(&r, text, 18));
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::GetStringTime(&r, text, 19));
  EXPECT_STREQ("20240131235958007", text);
  EXPECT_EQ(OS_STS_FAIL, COsTime::GetStringTime(&r, nullptr, 64));

  EXPECT_EQ(OS_STS_FAIL, COsTime::GetStringTimeEx(&r, 5, text, 21));
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::GetStringTimeEx(&r, 5, text, 22));
  EXPECT_STREQ("20240131235958007005", text);
}

TEST(TimeTexts, LexiconForm) {
  OsTimeRecord r;
  ASSERT_EQ(OS_STS_SUCCESS, COsTime::GetTimeFromLexiconString("2024/01/31 23:59:59", &r));
  EXPECT_EQ(2024, r.u16Year);
  EXPECT_EQ(1, r.u16Month);
  EXPECT_EQ(31, r.u16Day);
  EXPECT_EQ(23, r.u16Hour);
  EXPECT_EQ(59, r.u16Minute);
  EXPECT_EQ(59, r.u16Second);
  EXPECT_EQ(0, r.u16Milliseconds);
  EXPECT_EQ(0, r.u16DayOfWeek);

  ASSERT_EQ(OS_STS_SUCCESS, COsTime::GetTimeFromLexiconString("2024/01/31 23:59:59.123", &r));
  EXPECT_EQ(123, r.u16Milliseconds);

  // A wrong separator fails after the fields before it were stored.
  EXPECT_EQ(OS_STS_FAIL, COsTime::GetTimeFromLexiconString("2024-01-31 23:59:59", &r));
  EXPECT_EQ(2024, r.u16Year);
  EXPECT_EQ(0, r.u16Month);
  EXPECT_EQ(OS_STS_FAIL, COsTime::GetTimeFromLexiconString("2024/01/31 23:59:59.", &r));
  EXPECT_EQ(OS_STS_FAIL, COsTime::GetTimeFromLexiconString(nullptr, &r));
}

TEST(TimeTexts, NetworkTimeOffset) {
  struct Case {
    const char* text;
    EOSSTS status;
    long offset;
  } cases[] = {
      {"offset +12.5s", OS_STS_SUCCESS, 12},
      {"x -3.0s\r\n", OS_STS_SUCCESS, -3},
      {"+7.25s", OS_STS_SUCCESS, 7},
      {"a .5s", OS_STS_SUCCESS, 0},      // an empty number reads as 0
      {"12.5s", OS_STS_FAIL, 0},         // no sign or blank before the digits
      {"offset +12.5", OS_STS_FAIL, 0},  // no trailing 's'
      {"offset 12s", OS_STS_FAIL, 0},    // no '.'
      {"off+1x2.5s", OS_STS_FAIL, 0},    // a non-digit in the number
      {"   ", OS_STS_FAIL, 0},
      {"", OS_STS_BAD_ARGUMENT, 0},
  };
  for (const auto& c : cases) {
    char text[64];
    snprintf(text, sizeof text, "%s", c.text);
    OsTimeRecord r = {};
    time_t before = NowUtc();
    EXPECT_EQ(c.status, COsTime::ParseNetworkTime(text, &r)) << c.text;
    time_t after = NowUtc();
    if (c.status != OS_STS_SUCCESS) continue;
    time_t got = RecordToUtc(r);
    EXPECT_GE(got, before + c.offset) << c.text;
    EXPECT_LE(got, after + c.offset) << c.text;
  }
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsTime::ParseNetworkTime(nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// The timer

namespace {

struct TimerProbe {
  std::atomic<int> calls{0};
  std::atomic<int> stopAfter{0};  // 0: never ask to stop
  std::atomic<int> holdMs{0};     // time spent inside each call
  std::atomic<bool> inside{false};
};

EOSSTS ProbeCallBack(void* a_pvArg) {
  auto* probe = static_cast<TimerProbe*>(a_pvArg);
  probe->inside = true;
  int n = ++probe->calls;
  if (probe->holdMs) std::this_thread::sleep_for(std::chrono::milliseconds(probe->holdMs.load()));
  probe->inside = false;
  return probe->stopAfter && n >= probe->stopAfter ? OS_STS_FAIL : OS_STS_SUCCESS;
}

}  // namespace

TEST(Timer, RefusesBadArguments) {
  COsTime timer;
  TimerProbe probe;
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(0, ProbeCallBack, &probe));
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(-3, ProbeCallBack, &probe));
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(10, nullptr, &probe));
  EXPECT_EQ(1, timer.TimerStatus());
  EXPECT_EQ(OS_STS_SUCCESS, timer.TimerStop());
}

TEST(Timer, RunsPeriodicallyUntilStopped) {
  COsTime timer;
  TimerProbe probe;
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(5, ProbeCallBack, &probe));
  EXPECT_EQ(2, timer.TimerStatus());
  EXPECT_EQ(&ProbeCallBack, timer.TimerGetCallBack());
  EXPECT_EQ(&probe, timer.TimerGetArg());
  ASSERT_TRUE(WaitFor([&] { return probe.calls >= 3; }));
  EXPECT_EQ(OS_STS_SUCCESS, timer.TimerStop());
  ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));
  // Once ended, the body holds no period, callback or argument.
  EXPECT_EQ(nullptr, timer.TimerGetCallBack());
  EXPECT_EQ(nullptr, timer.TimerGetArg());
  int calls = probe.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  EXPECT_EQ(calls, probe.calls);
}

TEST(Timer, CallBackEndsItAndItCanStartAgain) {
  COsTime timer;
  TimerProbe probe;
  probe.stopAfter = 2;
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(2, ProbeCallBack, &probe));
  ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));
  EXPECT_EQ(2, probe.calls);
  EXPECT_EQ(nullptr, timer.TimerGetCallBack());

  probe.stopAfter = 3;
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(2, ProbeCallBack, &probe));
  ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));
  EXPECT_EQ(3, probe.calls);
}

TEST(Timer, StartWhileRunningFailsButTheNewValuesRun) {
  COsTime timer;
  TimerProbe first, second;
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(10000, ProbeCallBack, &first));
  // The running timer takes the new period and callback from its next
  // cycle: the long first period never fires.
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(5, ProbeCallBack, &second));
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(5, ProbeCallBack, &second));
  EXPECT_EQ(&second, timer.TimerGetArg());
  timer.TimerStop();
  ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));

  // A period change reaches a running timer at its next cycle.
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(5, ProbeCallBack, &first));
  ASSERT_TRUE(WaitFor([&] { return first.calls >= 1; }));
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(5, ProbeCallBack, &second));
  ASSERT_TRUE(WaitFor([&] { return second.calls >= 2; }));
  timer.TimerStop();
}

// A start that races the timer's end is never lost.
TEST(Timer, StartRacingTheEndIsNotLost) {
  COsTime timer;
  // Stopped while a callback runs, then started again at once: the new
  // start waits for the old thread and runs.
  for (int round = 0; round < 5; ++round) {
    TimerProbe probe;
    probe.holdMs = 20;
    ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(1, ProbeCallBack, &probe));
    ASSERT_TRUE(WaitFor([&] { return probe.inside.load(); }));
    timer.TimerStop();
    TimerProbe next;
    ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(1, ProbeCallBack, &next)) << round;
    ASSERT_TRUE(WaitFor([&] { return next.calls >= 1; })) << round;
    EXPECT_EQ(2, timer.TimerStatus());
    timer.TimerStop();
    ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));
  }
  // Started again while the callback that asks to end is running: the start
  // is answered "already running", and the timer does go on with it.
  TimerProbe ending;
  ending.holdMs = 30;
  ending.stopAfter = 1;
  TimerProbe next;
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(1, ProbeCallBack, &ending));
  ASSERT_TRUE(WaitFor([&] { return ending.inside.load(); }));
  EXPECT_EQ(OS_STS_FAIL, timer.TimerStart(1, ProbeCallBack, &next));
  ASSERT_TRUE(WaitFor([&] { return next.calls >= 2; }));
  EXPECT_EQ(1, ending.calls);
  timer.TimerStop();
}

TEST(Timer, ManyStartsAndStopsFromSeveralThreads) {
  COsTime timer;
  TimerProbe probe;
  std::atomic<bool> go{true};
  std::thread stopper([&] {
    while (go) {
      timer.TimerStop();
      std::this_thread::yield();
    }
  });
  for (int i = 0; i < 300; ++i) timer.TimerStart(1, ProbeCallBack, &probe);
  go = false;
  stopper.join();
  timer.TimerStop();
  ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));
}

TEST(Timer, DestroyedWhileRunning) {
  TimerProbe probe;
  {
    COsTime timer;
    ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(1, ProbeCallBack, &probe));
    ASSERT_TRUE(WaitFor([&] { return probe.calls >= 1; }));
  }
  int calls = probe.calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(calls, probe.calls);
}

// ---------------------------------------------------------------------------
// The timer driven from its own callback and from other threads at once

namespace {

// Counts how many threads are inside the callback at once and which
// threads ran it.
struct SelfProbe {
  COsTime* timer = nullptr;
  std::atomic<int> calls{0};
  std::atomic<int> inside{0};
  std::atomic<int> mostInside{0};
  std::atomic<unsigned long long> firstThread{0};
  std::atomic<bool> otherThread{false};
  std::atomic<bool> restart{false};   // each call stops and starts its own timer
  std::atomic<bool> rearm{false};     // each call starts its own timer (answered "already running")
  std::atomic<bool> destroy{false};   // the first call deletes the timer
  std::atomic<bool> destroyed{false};
  std::atomic<bool> started{false};   // the start that made the thread has returned
};

EOSSTS SelfCallBack(void* a_pvArg) {
  auto* probe = static_cast<SelfProbe*>(a_pvArg);
  int now = ++probe->inside;
  for (int most = probe->mostInside; now > most && !probe->mostInside.compare_exchange_weak(most, now);) {
  }
  unsigned long long self = COsThread::GetThreadId(), expected = 0;
  if (!probe->firstThread.compare_exchange_strong(expected, self) && expected != self) probe->otherThread = true;
  ++probe->calls;
  std::this_thread::sleep_for(std::chrono::milliseconds(2));
  if (probe->destroy) {
    while (!probe->started) std::this_thread::yield();
    delete probe->timer;
    probe->destroyed = true;
    --probe->inside;
    return OS_STS_SUCCESS;
  }
  if (probe->restart) {
    probe->timer->TimerStop();
    probe->timer->TimerStart(1, SelfCallBack, probe);
  }
  if (probe->rearm) probe->timer->TimerStart(1, SelfCallBack, probe);
  --probe->inside;
  return OS_STS_SUCCESS;
}

// Runs a_body on its own thread; a body that does not end in time is a
// deadlock, and the test program cannot go on past it.
template <typename F>
void EndsInTime(F a_body) {
  std::atomic<bool> done{false};
  std::thread runner([&] {
    a_body();
    done = true;
  });
  if (!WaitFor([&] { return done.load(); }, 30.0)) {
    ADD_FAILURE() << "deadlock";
    _exit(1);
  }
  runner.join();
}

}  // namespace

// A callback that stops and starts its own timer keeps one thread.
TEST(TimerThreads, CallbackRestartingItsOwnTimerKeepsOneThread) {
  COsTime timer;
  SelfProbe probe;
  probe.timer = &timer;
  probe.restart = true;
  ASSERT_EQ(OS_STS_SUCCESS, timer.TimerStart(1, SelfCallBack, &probe));
  ASSERT_TRUE(WaitFor([&] { return probe.calls >= 30; }));
  probe.restart = false;
  timer.TimerStop();
  ASSERT_TRUE(WaitFor([&] { return timer.TimerStatus() == 1; }));
  EXPECT_EQ(1, probe.mostInside);
  EXPECT_FALSE(probe.otherThread);
}

// Another thread stops and starts the timer, and destroys it, while the
// callback starts it again: no lock is held across a wait for the thread.
TEST(TimerThreads, RestartAndDestroyFromOtherThreadsWhileTheCallbackReArms) {
  SelfProbe probe;
  probe.rearm = true;
  EndsInTime([&] {
    for (int round = 0; round < 20; ++round) {
      COsTime timer;
      probe.timer = &timer;
      probe.calls = 0;
      timer.TimerStart(1, SelfCallBack, &probe);
      WaitFor([&] { return probe.calls >= 1; });
      timer.TimerStop();
      // A callback running across the stop may re-arm the timer first: this
      // start then finds it running again and answers so.  Either way the
      // timer runs, on one thread.
      const EOSSTS started = timer.TimerStart(1, SelfCallBack, &probe);
      EXPECT_EQ(2, timer.TimerStatus()) << "the timer does not run after a start that answered " << (int)started;
      WaitFor([&] { return probe.inside > 0; });
    }
  });
  EXPECT_EQ(1, probe.mostInside);
}

// Destroyed from another thread while a callback runs long: the object
// goes only once the callback has returned, so the thread never runs on a
// body that is gone.
TEST(TimerThreads, DestroyedWhileALongCallbackRunsWaitsForIt) {
  struct Slow {
    std::atomic<bool> inside{false}, release{false}, destroyed{false}, destroyedBeforeReturn{false};
    static EOSSTS CallBack(void* a_pvArg) {
      auto* slow = static_cast<Slow*>(a_pvArg);
      slow->inside = true;
      while (!slow->release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      slow->destroyedBeforeReturn = slow->destroyed.load();
      return OS_STS_SUCCESS;
    }
  } slow;
  auto* timer = new COsTime;
  ASSERT_EQ(OS_STS_SUCCESS, timer->TimerStart(1, Slow::CallBack, &slow));
  ASSERT_TRUE(WaitFor([&] { return slow.inside.load(); }));
  std::thread destroyer([&] {
    delete timer;
    slow.destroyed = true;
  });
  // A destructor that did not wait would be done long before this.
  EXPECT_FALSE(WaitFor([&] { return slow.destroyed.load(); }, 0.3));
  slow.release = true;
  destroyer.join();
  EXPECT_FALSE(slow.destroyedBeforeReturn);
}

// Deleted from its own callback: the body stays with the thread until it
// ends, and the callback is not called again.
TEST(TimerThreads, DeletedFromItsOwnCallback) {
  SelfProbe probe;
  probe.timer = new COsTime;
  probe.destroy = true;
  ASSERT_EQ(OS_STS_SUCCESS, probe.timer->TimerStart(1, SelfCallBack, &probe));
  probe.started = true;
  ASSERT_TRUE(WaitFor([&] { return probe.destroyed.load(); }));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(1, probe.calls);
}
