// Time records, time texts, deadlines, sleeping and the performance tick.
#include "os/os_costime.h"

#include <sys/time.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "os/os_coslog.h"

namespace {

const long long kNanosPerSecond = 1000000000LL;
const long kNoLimitSeconds = 31536000;  // 365 days: "no limit" for a timed wait

// struct tm counts years from 1900 and months from 0, so tm_year 124 and tm_mon 0 become 2024 and
// 1. It has no field below the second, so the caller passes the milliseconds separately.
void RecordFromTm(const struct tm& a_tm, unsigned short a_u16Milliseconds, OsTimeRecord* a_ptimerecord) {
  a_ptimerecord->u16Year = (unsigned short)(a_tm.tm_year + 1900);
  a_ptimerecord->u16Month = (unsigned short)(a_tm.tm_mon + 1);
  a_ptimerecord->u16DayOfWeek = (unsigned short)a_tm.tm_wday;
  a_ptimerecord->u16Day = (unsigned short)a_tm.tm_mday;
  a_ptimerecord->u16Hour = (unsigned short)a_tm.tm_hour;
  a_ptimerecord->u16Minute = (unsigned short)a_tm.tm_min;
  a_ptimerecord->u16Second = (unsigned short)a_tm.tm_sec;
  a_ptimerecord->u16Milliseconds = a_u16Milliseconds;
}

// Year, month, day, hour, minute and second of a record; a year above 1900
// is a full year, anything else is already years since 1900.
struct tm TmFromRecord(const OsTimeRecord* a_ptimerecord) {
  struct tm tm;
  // Clears the fields that are not set below, such as tm_isdst, which mktime and timegm would
  // otherwise read uninitialised. The record's day of week and milliseconds are not carried over.
  memset(&tm, 0, sizeof tm);
  // 2024 becomes 124, while 99 stays 99 and so stands for 1999.
  tm.tm_year = a_ptimerecord->u16Year > 1900 ? a_ptimerecord->u16Year - 1900 : a_ptimerecord->u16Year;
  tm.tm_mon = a_ptimerecord->u16Month - 1;
  tm.tm_mday = a_ptimerecord->u16Day;
  tm.tm_hour = a_ptimerecord->u16Hour;
  tm.tm_min = a_ptimerecord->u16Minute;
  tm.tm_sec = a_ptimerecord->u16Second;
  return tm;
}

// Decimal digits of at most a_iCount characters, stopping at the first
// non-digit.
unsigned short ReadDigits(const char* a_szText, int a_iCount) {
  unsigned value = 0;
  // The cast keeps a negative char out of isdigit, where it is undefined. The terminating null is
  // a non-digit too, so a short text ends the loop. "07:" gives 7, and a text without a leading
  // digit gives 0.
  for (int i = 0; i < a_iCount && isdigit((unsigned char)a_szText[i]); ++i) value = value * 10 + (a_szText[i] - '0');
  return (unsigned short)value;
}

bool IsSignOrBlank(char a_c) { return a_c == '-' || a_c == '+' || a_c == ' '; }

}  // namespace

EOSSTS COsTime::GetLocalTime(OsTimeRecord* a_ptimerecord, long long a_i64Time, unsigned long* a_pu32Extra) {
  // Cleared before the argument check, so the caller gets 0 even when the call fails.
  if (a_pu32Extra) *a_pu32Extra = 0;
  if (!a_ptimerecord) {
    OSLOG(OS_LOG_ERROR, "a_ptimerecord is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  struct tm tm;
  // A given time has whole seconds only, so its record gets 0 milliseconds.
  if (a_i64Time) {
    time_t t = (time_t)a_i64Time;
    localtime_r(&t, &tm);
    RecordFromTm(tm, 0, a_ptimerecord);
    return OS_STS_SUCCESS;
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  localtime_r(&tv.tv_sec, &tm);
  // Seconds and milliseconds come from the same clock reading and so belong together. The division
  // truncates, so 999999 microseconds give 999 and never 1000.
  RecordFromTm(tm, (unsigned short)(tv.tv_usec / 1000), a_ptimerecord);
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::GetSystemTime(OsTimeRecord* a_ptimerecord, unsigned long* a_pu32Extra) {
  if (a_pu32Extra) *a_pu32Extra = 0;
  if (!a_ptimerecord) {
    OSLOG(OS_LOG_ERROR, "a_ptimerecord is NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  struct timeval tv;
  gettimeofday(&tv, nullptr);
  struct tm tm;
  // Same steps as the "now" branch of GetLocalTime, but broken down as UTC.
  gmtime_r(&tv.tv_sec, &tm);
  RecordFromTm(tm, (unsigned short)(tv.tv_usec / 1000), a_ptimerecord);
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::ConvertTimetToSystem(const time_t* a_ptimet, OsTimeRecord* a_ptimerecord) {
  if (!a_ptimet || !a_ptimerecord) return OS_STS_BAD_ARGUMENT;
  struct tm tm;
  // gmtime_r returns null when the year does not fit its field; the record is then left untouched.
  if (!gmtime_r(a_ptimet, &tm)) return OS_STS_FAIL;
  RecordFromTm(tm, 0, a_ptimerecord);
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::ConvertSystemToTimet(const OsTimeRecord* a_ptimerecord, time_t* a_ptimet) {
  if (!a_ptimerecord || !a_ptimet) {
    OSLOG(OS_LOG_ERROR, "a_ptimerecord or a_ptimet are NULL...");
    return OS_STS_BAD_ARGUMENT;
  }
  struct tm tm = TmFromRecord(a_ptimerecord);
  // Replaces the year that TmFromRecord chose: here the record's year is always a full one, so 99
  // means the year 99 and not 1999.
  tm.tm_year = a_ptimerecord->u16Year - 1900;
  *a_ptimet = timegm(&tm);
  // The result is stored even when it is -1, so the caller has to check the status before using
  // it. The record's milliseconds are lost in the conversion.
  return *a_ptimet == (time_t)-1 ? OS_STS_FAIL : OS_STS_SUCCESS;
}

time_t COsTime::GetTimeStamp() { return time(nullptr); }

EOSSTS COsTime::GetStringTime(const OsTimeRecord* a_ptimerecord, char* a_szTime, int a_iTimeSize) {
  if (!a_szTime) {
    OSLOG(OS_LOG_PROGRAM, "a_szTime is null...");
    return OS_STS_FAIL;
  }
  if (a_iTimeSize <= 18) {
    OSLOG(OS_LOG_PROGRAM, "a_lTimeSize must be at least 18...%d", a_iTimeSize);
    return OS_STS_FAIL;
  }
  memset(a_szTime, 0, (size_t)a_iTimeSize);
  // The text has 17 digits, for example "20240305070809012" for 2024-03-05 07:08:09.012. The
  // smallest accepted size, 19, passes 18 here, which just holds the digits and the terminating
  // null.
  snprintf(a_szTime, (size_t)a_iTimeSize - 1, "%04d%02d%02d%02d%02d%02d%03d", a_ptimerecord->u16Year,
           a_ptimerecord->u16Month, a_ptimerecord->u16Day, a_ptimerecord->u16Hour, a_ptimerecord->u16Minute,
           a_ptimerecord->u16Second, a_ptimerecord->u16Milliseconds);
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::GetStringTimeEx(const OsTimeRecord* a_ptimerecord, unsigned long a_u32Extra, char* a_szTime,
                                int a_iTimeSize) {
  if (!a_szTime) {
    OSLOG(OS_LOG_PROGRAM, "a_szTime is null...");
    return OS_STS_FAIL;
  }
  if (a_iTimeSize <= 21) {
    OSLOG(OS_LOG_PROGRAM, "a_lTimeSize must be at least 21...%d", a_iTimeSize);
    return OS_STS_FAIL;
  }
  memset(a_szTime, 0, (size_t)a_iTimeSize);
  // The extra value follows the milliseconds, padded to three digits: 7 is written as "007". A
  // value above 999 takes more digits, and snprintf cuts whatever exceeds the buffer.
  snprintf(a_szTime, (size_t)a_iTimeSize, "%04d%02d%02d%02d%02d%02d%03d%03lu", a_ptimerecord->u16Year,
           a_ptimerecord->u16Month, a_ptimerecord->u16Day, a_ptimerecord->u16Hour, a_ptimerecord->u16Minute,
           a_ptimerecord->u16Second, a_ptimerecord->u16Milliseconds, a_u32Extra);
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::GetTimeFromLexiconString(const char* a_szTime, OsTimeRecord* a_ptimerecord) {
  if (!a_szTime || !a_ptimerecord) {
    OSLOG(OS_LOG_PROGRAM, "a_szTime or a_ptimerecord are null...");
    return OS_STS_FAIL;
  }
  long length = (long)strlen(a_szTime);
  // 19 characters are "2024/03/05 07:08:09", 23 the same with ".123" added. Checking this first
  // keeps every position in the table below inside the text.
  if (length != 19 && length != 23) {
    OSLOG(OS_LOG_ERROR, "a_lTimeSize not proper length...<%s> %ld", a_szTime, length);
    return OS_STS_FAIL;
  }
  // The short form leaves the milliseconds at this 0, and the day of week stays 0 because it is
  // not worked out from the date.
  memset(a_ptimerecord, 0, sizeof *a_ptimerecord);
  a_ptimerecord->u16Year = ReadDigits(a_szTime, 4);
  // Each further field: its separator's position, the separator, the field
  // and its digit count.
  const struct {
    int position;
    char separator;
    unsigned short OsTimeRecord::*field;
    int digits;
  } kFields[] = {
      {4, '/', &OsTimeRecord::u16Month, 2},   {7, '/', &OsTimeRecord::u16Day, 2},
      {10, ' ', &OsTimeRecord::u16Hour, 2},   {13, ':', &OsTimeRecord::u16Minute, 2},
      {16, ':', &OsTimeRecord::u16Second, 2}, {19, '.', &OsTimeRecord::u16Milliseconds, 3},
  };
  for (const auto& f : kFields) {
    // With 19 characters, position 19 is the terminating null, so the loop ends before the
    // milliseconds.
    if (f.position >= length) break;
    if (a_szTime[f.position] != f.separator) {
      OSLOG(OS_LOG_ERROR, "a_lTimeSize not format...<%s>", a_szTime);
      return OS_STS_FAIL;
    }
    // Only the separators are checked, not the values: a month written "13" is stored as 13.
    // Fields read before a wrong separator stay in the record.
    a_ptimerecord->*f.field = ReadDigits(a_szTime + f.position + 1, f.digits);
  }
  return OS_STS_SUCCESS;
}

// Adds the offset at the end of the text to the current UTC time. In "offset -12.345678s" the scan
// runs back from the 's' to the '.', then to the '-', and 12 seconds are subtracted.
EOSSTS COsTime::ParseNetworkTime(char* a_szTime, OsTimeRecord* a_ptimerecord) {
  if (!a_szTime || !a_szTime[0]) return OS_STS_BAD_ARGUMENT;
  long last = (long)strlen(a_szTime) - 1;
  while (last >= 0 && strchr("\r\n\t ", a_szTime[last])) --last;
  if (last <= 0 || a_szTime[last] != 's') return OS_STS_FAIL;
  long dot = last - 1;
  while (dot >= 0 && a_szTime[dot] != '.') --dot;
  if (dot <= 0) return OS_STS_FAIL;
  // Changes the caller's text: it stays cut at the '.', also when a later check fails.
  a_szTime[dot] = 0;
  // The whole seconds run back from the '.' to a sign or a blank.
  long start = dot - 1;
  // A sign or blank directly before the '.' means there are no whole-second digits; "-.5s" then
  // counts as 0 seconds.
  if (!IsSignOrBlank(a_szTime[start])) {
    while (start > 0 && isdigit((unsigned char)a_szTime[start])) --start;
    if (!IsSignOrBlank(a_szTime[start])) return OS_STS_FAIL;
  }
  if (!a_ptimerecord) return OS_STS_FAIL;
  OsTimeRecord now;
  time_t t;
  if (GetSystemTime(&now, nullptr) != OS_STS_SUCCESS || ConvertSystemToTimet(&now, &t) != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  // The scan stopped on the sign or blank itself, so strtol sees the sign and skips a blank. The
  // fraction is dropped: "-1.9s" moves the time by -1 second.
  t += (time_t)strtol(a_szTime + start, nullptr, 10);
  return ConvertTimetToSystem(&t, a_ptimerecord) == OS_STS_SUCCESS ? OS_STS_SUCCESS : OS_STS_FAIL;
}

long long COsTime::GetDifference(const OsTimeRecord* a_ptimerecordA, const OsTimeRecord* a_ptimerecordB) {
  if (!a_ptimerecordA || !a_ptimerecordB) {
    OSLOG(OS_LOG_PROGRAM, "argument is null...");
    return -1;
  }
  const OsTimeRecord& a = *a_ptimerecordA;
  const OsTimeRecord& b = *a_ptimerecordB;
  // Within one day the result is exact to the millisecond: 10:00:01.250 minus 10:00:00.500 gives
  // 750. A day has at most 86399999 milliseconds, which fits an int.
  if (a.u16Year == b.u16Year && a.u16Month == b.u16Month && a.u16Day == b.u16Day) {
    int msA = a.u16Hour * 3600000 + a.u16Minute * 60000 + a.u16Second * 1000 + a.u16Milliseconds;
    int msB = b.u16Hour * 3600000 + b.u16Minute * 60000 + b.u16Second * 1000 + b.u16Milliseconds;
    return (long long)(msA - msB);
  }
  // Across days only whole seconds count, both taken as standard time.
  struct tm tmA = TmFromRecord(a_ptimerecordA);
  struct tm tmB = TmFromRecord(a_ptimerecordB);
  // With the same setting for both, a change to summer time between the two dates does not add or
  // remove an hour.
  tmA.tm_isdst = 0;
  tmB.tm_isdst = 0;
  // From 23:59:59.900 to 00:00:00.100 on the next day the result is 1000, not 200, because mktime
  // sees no milliseconds.
  return ((long long)mktime(&tmA) - (long long)mktime(&tmB)) * 1000;
}

void COsTime::CalculateTimeSpec(timespec* a_ptimespec, int a_iMilliseconds, const timespec* a_ptimespecBase) {
  CalculateTimeSpec(a_ptimespec, a_iMilliseconds, a_ptimespecBase, CLOCK_REALTIME);
}

void COsTime::CalculateTimeSpec(timespec* a_ptimespec, int a_iMilliseconds, const timespec* a_ptimespecBase,
                                clockid_t a_clock) {
  if (!a_ptimespec) return;
  // The base is copied before anything is written, so the same timespec may serve as base and
  // result. The clock is read only when no base is given.
  timespec start;
  if (a_ptimespecBase)
    start = *a_ptimespecBase;
  else
    clock_gettime(a_clock, &start);
  if (a_iMilliseconds == -1) {
    a_ptimespec->tv_sec = start.tv_sec + kNoLimitSeconds;
    a_ptimespec->tv_nsec = 0;
    return;
  }
  a_ptimespec->tv_sec = start.tv_sec + a_iMilliseconds / 1000;
  a_ptimespec->tv_nsec = start.tv_nsec + (long)(a_iMilliseconds % 1000) * 1000000L;
  // Timed waits reject a nanosecond part of a full second or more. A base of 10 s 900000000 ns
  // plus 2500 ms first gives 12 s 1400000000 ns, then 13 s 400000000 ns. One carry is enough, as
  // both parts are below a second.
  if (a_ptimespec->tv_nsec > 999999999L) {
    a_ptimespec->tv_sec += 1;
    a_ptimespec->tv_nsec -= 1000000000L;
  }
}

void COsTime::Sleep(int a_iMilliseconds, const char*, int) {
  if (a_iMilliseconds < 0) return;
  // The delay is an unsigned 32-bit count of microseconds.
  unsigned int micros = a_iMilliseconds == 0 ? 1u : (unsigned int)a_iMilliseconds * 1000u;
  // 2500 ms are 2500000 microseconds, split into 2 s and 500000000 ns. Delays up to 4294967 ms fit
  // the 32-bit count; a longer one wraps.
  timespec remaining = {(time_t)(micros / 1000000u), (long)(micros % 1000000u) * 1000L};
  // Keeps the caller's errno, so a sleep may stand between a failed call and the reading of its
  // error. clock_nanosleep reports its own error as its result.
  int saved = errno;
  // Relative sleeps on the monotonic clock; a signal only shortens one
  // round, the rest is slept again.
  while (clock_nanosleep(CLOCK_MONOTONIC, 0, &remaining, &remaining) == EINTR) {
  }
  errno = saved;
}

long long OsTimeGetPerformanceTick() {
  timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  // The cast comes before the multiplication, so the product is computed in long long.
  return (long long)now.tv_sec * kNanosPerSecond + now.tv_nsec;
}

long long OsTimeGetPerformanceResolution() { return kNanosPerSecond; }

double OsTimeGetPerformanceDiff(long long a_i64Tick) {
  // The ticks are subtracted as integers before the conversion to double, so large tick values
  // lose no precision. A difference of 1500000000 gives 1.5 seconds.
  return (double)(OsTimeGetPerformanceTick() - a_i64Tick) / (double)OsTimeGetPerformanceResolution();
}
