// The state of one cache entry, shared by the entry's sources.
#ifndef OS_COSMONITORCACHE_BODY_H
#define OS_COSMONITORCACHE_BODY_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "os/os_cosmonitorcache.h"
#include "os/os_costhread.h"

// The end of one reconnection thread, shared by the thread and its entry.
// The thread marks it as its very last act, after its last use of its
// thread object and of the entry: whoever waits for it may then delete
// both.
class OsMonitorCacheThreadEnd {
 public:
  void Mark();
  bool IsMarked();
  // True once marked; false when a_iMs passed first.
  bool WaitFor(int a_iMs);

 private:
  std::mutex m_mutex;
  std::condition_variable m_marked;
  bool m_blMarked = false;
};

// Marks the end when it goes out of scope, also when the thread ends by
// COsThread::Exit, whose unwinding passes through the scope last.
class OsMonitorCacheThreadEndMark {
 public:
  explicit OsMonitorCacheThreadEndMark(std::shared_ptr<OsMonitorCacheThreadEnd> a_end) : m_end(std::move(a_end)) {}
  ~OsMonitorCacheThreadEndMark() {
    if (m_end) m_end->Mark();
  }
  OsMonitorCacheThreadEndMark(const OsMonitorCacheThreadEndMark&) = delete;
  OsMonitorCacheThreadEndMark& operator=(const OsMonitorCacheThreadEndMark&) = delete;

 private:
  std::shared_ptr<OsMonitorCacheThreadEnd> m_end;
};

// Stops a reconnection thread with the given time-out.  A stop that gives
// up leaves the thread running: it is then waited for, however long it
// takes, so that neither its thread object nor its entry is deleted under
// it.
void OsMonitorCacheStopThread(COsThread* a_posthread, OsMonitorCacheThreadEnd* a_pend, unsigned long a_u32Ms);

typedef char* (*OsMonitorCacheEntry)(char* a_szTask);

// The most a record text or a panel task may hold, its end included.
const size_t kOsMonitorCacheTextSize = 65536;

// An entry lives as long as its scanner is listed, and a network scanner
// stays listed until its removal is announced, however many are announced:
// an entry holds its text at the text's own length, small fields and no
// descriptor.  Tasks are made for their send.
struct COsMonitorCacheBody {
  // Read by every thread of the entry; set once, at construction.
  std::string record;
  COsFile* posfileLibrary;
  char szLibrary[512];
  COsFile* posfileButtons;
  const char* szEntryName;
  OsMonitorCacheEntry pfnEntry;
  int32_t iTaskCounter;
  // The library session: initialization holds it throughout, a cleanup
  // for as long as it runs (so the two never work on one library at once).
  std::mutex mutexSession;
  // Concurrent ReconnectionStop calls take turns.
  std::mutex mutexReconnection;
  bool blSpawn;
  std::atomic<uint16_t> u16ButtonsSum;
  std::atomic<bool> blInterfaceOpen;
  std::atomic<bool> blSessionOpen;
  std::atomic<bool> blMonitoring;
  // The user texts, read by button events on the library's threads.
  std::mutex mutexUser;
  char szLoggedIn[16];
  char szSessionId[16];
  char szUserName[256];
  std::atomic<uint32_t> u32EventNumber;
  // The reconnection thread; the pointer is read by library callbacks.
  std::mutex mutexThread;
  COsThread* posthread;
  // The running thread's end, which it holds too.
  std::shared_ptr<OsMonitorCacheThreadEnd> threadEnd;
  std::atomic<bool> blThreadStarted;
  EOSUSBWIRE eosusbwire;
  uint32_t u32Vid;
  uint32_t u32Pid;
  char szSerialNumber[256];
  OsMonitorCacheCallback pfnCallback;
  void* pvArgument;
};

// The reconnection thread the calling thread is, or null.
extern thread_local COsThread* t_posthreadReconnection;

// A wait of the reconnection thread on its own event; false once the
// thread is to halt, and then no wait begins.  The halt signals the event
// only once, and an earlier wait may have taken that signal: the command
// is looked at first.  *a_pblTimedOut (when given) tells a wait that ran
// its whole time.  Every wait of the thread on its event, the idle one's
// and the network path's included, goes through here.
bool OsMonitorCacheWait(COsThread* a_posthread, int a_iMs, bool* a_pblTimedOut = nullptr);

// Called, when set, at every wait a reconnection thread comes to, before
// the wait looks at the halt: with the thread, the wait's time and the
// command the wait then goes by (any but none, and the wait does not
// begin).  A wait of the thread that does not come through here is one a
// halt that an earlier wait took cannot end.  Null in normal use.
extern std::atomic<void (*)(COsThread*, int, EOSTHREADCMD)> g_pfnOsMonitorCacheWaitReached;

// The paths an entry uses: the service's filters and lists folders under
// RootCommonDirectory, and a file of them named after the model folder.
void OsMonitorCacheFiltersPath(char* a_szPath, size_t a_size, const char* a_szFolder, const char* a_szSuffix);
void OsMonitorCacheListsPath(char* a_szPath, size_t a_size, const char* a_szName);

// The live entry a library callback's text names by its address, held
// until osmonitorcache::Release; null (logged) for any other address.
COsMonitorCache* OsMonitorCacheFromCallback(const char* a_szText, const char* a_szCallback);

// The wire a record text names by its wire element; 0 for none.
EOSUSBWIRE OsMonitorCacheWireOf(const char* a_szText);

#endif
