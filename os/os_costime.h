// Time records, the program's time texts, wait deadlines, sleeping, a
// nanosecond tick for measuring durations and a periodic timer.
#ifndef OS_COSTIME_H
#define OS_COSTIME_H

#include <ctime>

#include "os/os_types.h"

// A broken-down time: full year, month 1-12, day of week 0 = Sunday, day of
// month, hour, minute, second, milliseconds.  Every operation that fills a
// record fills all eight fields.
struct OsTimeRecord {
  unsigned short u16Year;
  unsigned short u16Month;
  unsigned short u16DayOfWeek;
  unsigned short u16Day;
  unsigned short u16Hour;
  unsigned short u16Minute;
  unsigned short u16Second;
  unsigned short u16Milliseconds;
};

// The timer's callback: called with the caller's argument on the "Timer"
// thread; a result other than 0 ends the timer.
typedef EOSSTS (*OsTimeCallBack)(void* a_pvArg);

class COsTimeImpl;

class COsTime {
 public:
  COsTime();
  ~COsTime();
  COsTime(const COsTime&) = delete;
  COsTime& operator=(const COsTime&) = delete;

  // Clock readings and conversions.  a_i64Time 0 means now.
  static EOSSTS GetLocalTime(OsTimeRecord* a_ptimerecord, long long a_i64Time, unsigned long* a_pu32Extra);
  static EOSSTS GetSystemTime(OsTimeRecord* a_ptimerecord, unsigned long* a_pu32Extra);
  static EOSSTS ConvertTimetToSystem(const time_t* a_ptimet, OsTimeRecord* a_ptimerecord);
  static EOSSTS ConvertSystemToTimet(const OsTimeRecord* a_ptimerecord, time_t* a_ptimet);
  static time_t GetTimeStamp();

  // The time texts: compact (17 digits), extended compact (20 digits),
  // lexicon ("yyyy/mm/dd hh:mm:ss[.mmm]") and the network time offset.
  static EOSSTS GetStringTime(const OsTimeRecord* a_ptimerecord, char* a_szTime, int a_iTimeSize);
  static EOSSTS GetStringTimeEx(const OsTimeRecord* a_ptimerecord, unsigned long a_u32Extra, char* a_szTime,
                                int a_iTimeSize);
  static EOSSTS GetTimeFromLexiconString(const char* a_szTime, OsTimeRecord* a_ptimerecord);
  static EOSSTS ParseNetworkTime(char* a_szTime, OsTimeRecord* a_ptimerecord);

  // Milliseconds a - b; -1 when either record is null.
  static long long GetDifference(const OsTimeRecord* a_ptimerecordA, const OsTimeRecord* a_ptimerecordB);

  // Absolute deadline for a timed wait: the base (or now) plus the
  // milliseconds; -1 means no limit (365 days).  The three-argument form
  // reads the wall clock, for the waits that accept only a CLOCK_REALTIME
  // deadline (sem_timedwait, mq_timedreceive); pass CLOCK_MONOTONIC for
  // condition variables set to that clock and for every measured time-out.
  static void CalculateTimeSpec(timespec* a_ptimespec, int a_iMilliseconds, const timespec* a_ptimespecBase);
  static void CalculateTimeSpec(timespec* a_ptimespec, int a_iMilliseconds, const timespec* a_ptimespecBase,
                                clockid_t a_clock);

  // 0 sleeps one microsecond, a negative value returns at once.
  static void Sleep(int a_iMilliseconds, const char* a_szFile = nullptr, int a_iLine = 0);

  // The periodic timer of this object.
  EOSSTS TimerStart(int a_iPeriod, OsTimeCallBack a_pfnCallBack, void* a_pvArg);
  EOSSTS TimerStop();
  int TimerStatus();  // 2 while the timer thread is alive, else 1
  OsTimeCallBack TimerGetCallBack();
  void* TimerGetArg();

 private:
  COsTimeImpl* m_postimeimpl;
};

// A nanosecond tick on CLOCK_MONOTONIC, for durations only (never a time of
// day): the tick, its ticks per second, and the seconds since a tick.
long long OsTimeGetPerformanceTick();
// Milliseconds on the monotonic clock: the measure for every time-out and
// measured duration.
inline long long OsTimeMonotonicMs() { return OsTimeGetPerformanceTick() / 1000000; }
long long OsTimeGetPerformanceResolution();
double OsTimeGetPerformanceDiff(long long a_i64Tick);

#endif
