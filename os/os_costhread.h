// Worker threads, child processes, and process and processor queries.
#ifndef OS_COSTHREAD_H
#define OS_COSTHREAD_H

#include <cstdint>

#include "os/os_types.h"

enum EOSTHREADCMD : int {
  OS_THREADCMD_NONE = 1,
  OS_THREADCMD_HALT = 2,
};

// GetState: a value 0 is reported as stopped.
enum EOSTHREADSTATE : int {
  OS_THREADSTATE_RUNNING = 1,
  OS_THREADSTATE_STOPPED = 3,
};

// GetStatus.
enum EOSTHREADSTATUS : int {
  OS_THREADSTATUS_GONE = 1,   // no thread handle, or the thread has ended
  OS_THREADSTATUS_ALIVE = 2,  // the system thread exists
};

enum EOSTHREADINTEGRITY : int {
  OS_THREADINTEGRITY_UNDEFINED = 0,
  OS_THREADINTEGRITY_PROTECTEDLOW = 1,
  OS_THREADINTEGRITY_LOW = 2,
  OS_THREADINTEGRITY_PROTECTEDMEDIUM = 3,
  OS_THREADINTEGRITY_MEDIUM = 4,
  OS_THREADINTEGRITY_PROTECTEDHIGH = 5,
  OS_THREADINTEGRITY_HIGH = 6,
  OS_THREADINTEGRITY_LAST = 7,
};

enum EOSTHREADHWBPTYPE : int { OS_THREADHWBPTYPE_CODE = 0, OS_THREADHWBPTYPE_READWRITE = 1, OS_THREADHWBPTYPE_WRITE = 2 };
enum EOSTHREADHWBPSIZE : int { OS_THREADHWBPSIZE_1 = 0, OS_THREADHWBPSIZE_2 = 1, OS_THREADHWBPSIZE_4 = 2, OS_THREADHWBPSIZE_8 = 3 };

// Spawn flags.  Callers also pass 0x1, 0x8, 0x10, 0x80 and 0x200, which
// have no effect on this platform.
enum : int {
  OS_SPAWNFLAGS_TERMINAL = 0x4,   // run inside a terminal window
  OS_SPAWNFLAGS_ALTSEARCH = 0x20, // the program's folder is the library search path
  OS_SPAWNFLAGS_PIPES = 0x400,    // input, output and cancel pipes
};

// A thread procedure receives the COsThread handle (as void*) and takes its
// argument with GetArg.
typedef void* (*OsThreadProc)(void* a_pvThread);

const char* OsThreadIntegrityName(EOSTHREADINTEGRITY a_eIntegrity);

class COsThreadImpl;

class COsThread {
 public:
  COsThread();
  ~COsThread();
  COsThread(const COsThread&) = delete;
  COsThread& operator=(const COsThread&) = delete;

  // The thread.  Owners stop with Stop(false, 70000) as a rule.  A thread
  // that has not ended when a stop's time-out passes is reported and left
  // running detached (never cancelled: it may hold a lock); it sees the halt
  // command from then on and must not touch its object after the object is
  // destroyed.  The time-out bounds every stop, also one that finds a halt
  // already asked: an owner that asked first and waited on its own is not
  // held for ever by a thread that never comes back.
  EOSSTS Start(const char* a_szName, OsThreadProc a_osthreadproc, void* a_pvArg);
  EOSSTS Stop(bool a_blIgnoreSelf, unsigned long a_u32Milliseconds);
  EOSSTS ThreadWait(int a_iMilliseconds);
  // Ends the calling thread when it is this object's thread, unwinding its
  // frames (their destructors run).  Call it only where an exception may
  // pass: not from a destructor, a noexcept function or through C code, and
  // do not swallow it with catch (...) without rethrowing.
  void Exit();
  EOSSTS SetCommand(EOSTHREADCMD a_eCommand, bool a_blSetEvent);
  EOSTHREADCMD GetCommand();
  void SetEvent(int a_iValue);
  EOSSTS WaitForEvent(int a_iMilliseconds, const char* a_szFile = nullptr, int a_iLine = 0);
  int GetState();
  int GetStatus();
  // Waits at most a_iMilliseconds for the thread to be gone (GetStatus),
  // returning as soon as it is: one step of a caller's bounded wait.
  void AwaitGone(int a_iMilliseconds);
  // The wait of an owner for a report its thread gives through the owner's
  // own state (a started flag, a first status): until a_reported() holds,
  // or the thread has ended without it, as a procedure that died before it
  // reported.  True when the report came.
  template <class Reported>
  bool AwaitReported(Reported a_reported) {
    return AwaitReportedBy([](const void* a_pv) { return (*static_cast<const Reported*>(a_pv))(); }, &a_reported);
  }
  bool AwaitReportedBy(bool (*a_pfnReported)(const void* a_pv), const void* a_pv);
  // Whether a thread this object's stop gave up on still runs.  While it
  // does, the object and what the thread works on must stay.
  bool HasThreadLeftBehind();
  void SetUserStatus(int a_iStatus);
  int GetUserStatus();
  void* GetArg();
  unsigned long long GetId();
  EOSSTS AffinitySetMask(long long a_llMask);
  long long AffinityGetMask();

  // One child process.
  EOSSTS Spawn(int a_lSpawnFlags, const char* a_szProgram, const char* a_szArg0, ...);
  unsigned long long SpawnProcessId();
  bool SpawnIsRunning();
  EOSSTS SpawnWait(int a_iMilliseconds);
  void SpawnStop(int a_iMilliseconds);
  int SpawnExitCode();  // -1 when the child's status could not be had
  EOSSTS SpawnRead(void* a_pvBuffer, unsigned long a_sizetBuffer, unsigned long* a_psizetRead, int a_iMilliseconds);
  EOSSTS SpawnReadLine(char* a_szBuffer, unsigned long a_sizetBuffer, unsigned long* a_psizetRead,
                       int a_iMilliseconds);
  void SpawnReadCancel();

  // Whether the calling thread is a worker thread whose halt has been
  // asked: a wait deep inside the code a procedure calls ends with it.
  // False on threads that are not workers (a host's own thread).
  static bool CallerHaltRequested();
  // Ends the calling thread here, unwinding its frames as Exit does, when
  // it is a worker a stop gave up on: called where a call that may never
  // return has come back (a device library's), so that nothing after it
  // touches what its owner has gone on without.  Does nothing on other
  // threads.  The same rules as Exit's on where it may be called.
  static void ExitIfLeftBehind();

  // Process and processor queries.
  static unsigned long long GetThreadId();
  static unsigned long long GetProcessId();
  static bool IsThreadRunning(unsigned long long a_u64Id);
  static bool IsProcessRunning(unsigned long long a_u64Pid, bool a_blHasExited);
  static unsigned long long GetProcessStartTime(unsigned long long a_u64Pid);
  static EOSSTS FindProcessByName(const char* a_szNames, int a_iFlag, unsigned long long* a_pu64Pids,
                                  int a_iCount, const char* a_szUser);
  static EOSTHREADINTEGRITY GetProcessIntegrity();
  static EOSSTS AffinitySetMaskCurrentThread(long long a_llMask);
  static void AffinitySetGlobalMask(long long a_llMask);
  static EOSSTS SetPowerState(bool a_blHibernate, int a_iSeconds, int a_iFlag);
  static void DebugBreak();

 private:
  COsThreadImpl* m_posthreadimpl;
};

// Hardware breakpoints and mini dumps do not exist on this platform.
struct OsHwBp {
  uint64_t m_au64[4];
  OsHwBp();
  static void SetBits(uint64_t& a_u64Word, int a_iLowBit, int a_iBits, uint64_t a_u64Value);
  static void* Thread(void* a_pv);
  void* SetHardwareBreakpoint(void* a_pvAddress, EOSTHREADHWBPTYPE a_eType, EOSTHREADHWBPSIZE a_eSize, void* a_pv);
  void RemoveHardwareBreakpoint();
  static void CreateMiniDump();
};

// Called when the platform services stop; nothing to do on this platform.
void OsThreadCleanupStatic();

#endif
