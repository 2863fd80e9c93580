// The process-wide debug log: numbered, time-stamped lines appended to one
// file by every thread, under the flag, level and filter gates.
#ifndef OS_COSLOG_H
#define OS_COSLOG_H

#include "os/os_types.h"

class COsLogImpl;

class COsLog {
 public:
  COsLog(const char* a_szUniqueName, const char* a_szLogFile, int a_iLevel, const char* a_szFilter);
  ~COsLog();
  COsLog(const COsLog&) = delete;
  COsLog& operator=(const COsLog&) = delete;

  void Setup(const char* a_szLogFile, int a_iLevel, const char* a_szFilter, int* a_piDsState);
  void Message(const char* a_szFile, int a_iLine, unsigned int a_eFlag, const char* a_szFormat, ...)
      __attribute__((format(printf, 5, 6)));

  int GetDebugLevel();
  void SetDebugLevel(int a_iLevel);
  bool GetDebugFind();
  bool GetIsDump();
  bool GetIsMdns();
  bool GetIsPreserve();
  bool GetIsNetXfer();
  bool IsFlushing();
  void SetNetXfer(bool a_bl);
  int GetDsState();
  void SetDsState(int a_iState);
  bool GetIsTWAIN();
  void EnableAssert(int a_iMode);
  int SetHopeless(int a_iHopeless);
  void GetFilename(char* a_szBuffer, unsigned long a_u32Size);
  EOSSTS GetLogFile(char* a_szBuffer, unsigned long a_u32Size);
  void Flush();
  int DisplayLength();
  unsigned long long GetStackUsage();
  void LogMemoryUsage();
  static void Assert();

 private:
  COsLogImpl* m_poslogimpl;
};

// Bounded text writers for the log's own use: they never log through the
// log (they run inside it) and report on standard error instead.  Each
// gives the length of the text, or -1 when it does not fit.
int LogSStrPrintf(char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
int LogSStrCatf(char* a_szBuffer, unsigned long a_u32Size, const char* a_szFormat, ...)
    __attribute__((format(printf, 3, 4)));
int LogSStrCat(char* a_szBuffer, unsigned long a_u32Size, const char* a_szText);

// Convenience for callers: skipped while the log does not exist.  The _AS
// forms name the source themselves, for a layer split over several files
// whose lines all carry one name.
#define OSLOG_AS(source, flag, ...) \
  do { if (g_poslog) g_poslog->Message((source), __LINE__, (flag), __VA_ARGS__); } while (0)
#define OSLOG(flag, ...) OSLOG_AS(__FILE__, flag, __VA_ARGS__)
// For the kinds other than errors, which are written only at a debug level.
#define OSLOGDBG_AS(source, flag, ...) \
  do { if (g_poslog && g_poslog->GetDebugLevel()) g_poslog->Message((source), __LINE__, (flag), __VA_ARGS__); } while (0)
#define OSLOGDBG(flag, ...) OSLOGDBG_AS(__FILE__, flag, __VA_ARGS__)
// The test every public operation of a handle class starts with: without its
// body it logs the line and returns, with the result given after the text.
#define OS_BODY_OR_RETURN(body, flag, text, ...) \
  do { if (!(body)) { OSLOG((flag), text); return __VA_ARGS__; } } while (0)

#endif
