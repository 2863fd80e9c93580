// The body of a thread object.  Internal to the os_costhread sources.
#ifndef OS_COSTHREADIMPL_H
#define OS_COSTHREADIMPL_H

#include <pthread.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

class COsThreadImpl;

// Called in every bounded wait for a thread's end (a stop's, ThreadWait's)
// between its read of the clock and its read of the thread's state, with the
// thread's name.  Null in normal use.
extern std::atomic<void (*)(const char* a_szName)> g_pfnOsThreadWaitLooked;

enum : int {
  OS_THREADGATE_OPEN = 0,    // the start waits for the thread
  OS_THREADGATE_TAKEN = 1,   // the thread runs its procedure
  OS_THREADGATE_CLOSED = 2,  // the start answered failure: the procedure never runs
  OS_THREADGATE_STARTED = 3, // the thread has reported itself started; never undone by a stop
};

// One run of the thread: what the procedure and its owner share.  A run is
// kept while its system thread may still use it: a thread that outlives a
// stop's time-out keeps its own run (its halt command and its event), and
// the object goes on with a fresh one.
struct OsThreadRun {
  OsThreadRun(COsThreadImpl* a_powner);
  ~OsThreadRun();
  OsThreadRun(const OsThreadRun&) = delete;
  OsThreadRun& operator=(const OsThreadRun&) = delete;

  COsThreadImpl* owner;
  OsThreadProc proc = nullptr;
  void* arg = nullptr;
  long long affinityMask = 0;
  std::atomic<int> state{OS_THREADSTATE_STOPPED};
  std::atomic<int> command{OS_THREADCMD_NONE};
  std::atomic<bool> started{false};   // set by the thread before its procedure runs
  // Whether the procedure runs: the new thread takes the start, or a start
  // that gave up waiting closes it first; whoever comes first decides.
  std::atomic<int> startGate{OS_THREADGATE_OPEN};
  std::atomic<bool> finished{false};  // set by the thread as the last thing it does
  // A stop gave up on the thread: the object went on with a fresh run.
  std::atomic<bool> leftBehind{false};
  std::atomic<unsigned long long> tid{0};
  COsSync* event;                    // unnamed event while the thread runs
  void volatile* eventLock = nullptr;  // spin-lock word guarding the event object
  char name[512] = "";

  // The thread tells its owner when it has started and when it ends, so
  // that a start or a stop waiting in steps for either goes on as soon as it
  // happens instead of at the end of the step.
  void Announce() {
    std::lock_guard<std::mutex> guard(changeMutex);
    changed.notify_all();
  }
  // One step of such a wait: at most a_iMilliseconds, less when a_ready
  // holds or becomes true.
  template <class Ready>
  void AwaitStep(int a_iMilliseconds, Ready a_ready) {
    std::unique_lock<std::mutex> lock(changeMutex);
    changed.wait_for(lock, std::chrono::milliseconds(a_iMilliseconds), a_ready);
  }
  // Waits in steps of a_iStepMs until a_done holds (true) or the monotonic
  // clock reaches a_llDeadline (false).  The clock is read before a_done: a
  // wait that gives up has seen a_done false after its deadline, so what
  // happened before the deadline is never taken for a time-out.
  template <class Done>
  bool AwaitBy(long long a_llDeadline, int a_iStepMs, Done a_done) {
    for (;;) {
      const bool late = OsTimeMonotonicMs() >= a_llDeadline;
      if (void (*hook)(const char*) = g_pfnOsThreadWaitLooked.load()) hook(name);
      if (a_done()) return true;
      if (late) return false;
      AwaitStep(a_iStepMs, a_done);
    }
  }

 private:
  std::mutex changeMutex;
  std::condition_variable changed;
};

class COsThreadImpl {
 public:
  COsThreadImpl();
  ~COsThreadImpl();

  EOSSTS Start(COsThread* a_pHandle, const char* a_szName, OsThreadProc a_osthreadproc, void* a_pvArg);
  EOSSTS Stop(bool a_blIgnoreSelf, unsigned long a_u32Milliseconds, bool a_blAllowExit);
  // The run of the calling thread when it is one of ours that was left
  // behind by a stop, else the current run.
  OsThreadRun* Run();
  // Whether a thread a stop left behind still runs; forgets those that
  // have ended.
  bool HasThreadLeftBehind();
  void SetRunEvent(OsThreadRun* a_prun, int a_iValue);
  void Exit();

  std::atomic<OsThreadRun*> m_prun;
  std::vector<std::shared_ptr<OsThreadRun>> m_runs;  // the current one last
  std::atomic<int> m_iUserStatus{0};
  long long m_llAffinityMask = 0;
  void volatile* m_pvStopLock = nullptr;
  pthread_t m_thread;
  std::atomic<bool> m_blHasThread{false};
  pthread_attr_t m_attr;

  // The child process.
  char* m_pszLine = nullptr;  // pending output of the line reader
  unsigned long m_sizetLine = 0;
  unsigned long m_sizetPending = 0;
  int m_iExitCode = 0;
  unsigned long long m_u64Pid = 0;
  char m_szProcPid[512] = "";
  unsigned long long m_u64ProcIdentity = 0;
  int m_aiPipeIn[2] = {-1, -1};      // the child reads its standard input from [0]
  int m_aiPipeOut[2] = {-1, -1};     // the child writes standard output and error to [1]
  int m_aiPipeCancel[2] = {-1, -1};  // a byte in it ends every read

  void ForgetChild(int a_iExitCode);
  bool ChildEnded(const char* a_szWhy);
  void ClosePipes();

 private:
  void Abandon(OsThreadRun* a_prun);
  bool AwaitEnd(OsThreadRun* a_prun, unsigned long a_u32Milliseconds, bool a_blFinishedOnly);
  bool CloseStart(OsThreadRun* a_prun);
};

// The identity of a running process: its start time in clock ticks since
// boot (field 22 of /proc/<pid>/stat); false when it cannot be read.
bool OsThreadReadStartTicks(unsigned long long a_u64Pid, unsigned long long* a_pu64Ticks);
// The process-wide mask applied to every thread started after it is set.
extern std::atomic<long long> s_llGlobalAffinityMask;
// Seams for tests of the start: every new thread calls the hook with its
// name (the time prefix, then the given name) before it takes the start, so
// that a test can hold its own thread there; and the start waits this long
// for the thread before it gives up.
extern std::atomic<void (*)(const char* a_szName)> g_pfnOsThreadBeforeStart;
extern std::atomic<int> g_iOsThreadStartWaitMs;
// Called on the starting thread once its wait for the new thread is over,
// before it decides what to answer.  Null in normal use.
extern std::atomic<void (*)(const char* a_szName)> g_pfnOsThreadStartWaited;
// Called on the starting thread at each step of that wait, after it has read
// the start gate and before it reads the run state.  Null in normal use.
extern std::atomic<void (*)(const char* a_szName)> g_pfnOsThreadStartLooked;
// Asked by every new thread that took its start, with its name, before its
// procedure runs: false ends the thread there, as a procedure that died
// before its first step.  Null in normal use.
extern std::atomic<bool (*)(const char* a_szName)> g_pfnOsThreadProcedureRuns;
// The thread name prefix: day of the month and local time of day.
void OsThreadTimeName(char* a_szName, unsigned long a_u32Size, const char* a_szGiven);

#endif
