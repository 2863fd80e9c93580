// The periodic timer of a COsTime object: one worker thread named "Timer"
// (a COsThread) that calls the callback every period until it is stopped
// with the thread's halt command or the callback asks to stop.
//
// Period, callback and argument, and whether the thread still runs its
// loop, are guarded by one lock, so that a start never races the thread's
// end: a start that finds the thread ending (halted, or past its last cycle)
// waits for it and starts a new one, and a start answered "already running"
// during a callback keeps the timer going with the new values even if that
// callback asks to stop.
#include <mutex>
#include <new>

#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

class COsTimeImpl {
 public:
  COsThread m_posthread;
  // Serialises TimerStart against itself and the destructor (both wait for
  // the thread).
  std::mutex m_mutexControl;
  // Guards everything below.
  std::mutex m_mutexState;
  int m_iPeriod = 0;
  OsTimeCallBack m_pfnCallBack = nullptr;
  void* m_pvArg = nullptr;
  bool m_blAlive = false;         // the thread runs its loop
  bool m_blStartPending = false;  // a start answered "already running" during the current callback

  static void* OsTimerProcStart(void* a_pvThread);
  void TimerProc();
  void ClearTimer();
};

COsTime::COsTime() : m_postimeimpl(new (std::nothrow) COsTimeImpl) {
  if (m_postimeimpl)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_postimeimpl, (int)sizeof(COsTimeImpl),
             "COsTimeImpl");
}

COsTime::~COsTime() {
  if (!m_postimeimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_postimeimpl);
  TimerStop();
  {
    // Destroyed from its own callback, the thread ends on its own.
    std::lock_guard<std::mutex> control(m_postimeimpl->m_mutexControl);
    m_postimeimpl->m_posthread.Stop(true, 70000);
  }
  delete m_postimeimpl;
  m_postimeimpl = nullptr;
}

EOSSTS COsTime::TimerStart(int a_iPeriod, OsTimeCallBack a_pfnCallBack, void* a_pvArg) {
  if (a_iPeriod < 1) {
    OSLOG(OS_LOG_PROGRAM, "we don't timetravel, and we don't do a timer of 0...");
    return OS_STS_FAIL;
  }
  if (!a_pfnCallBack) {
    OSLOG(OS_LOG_PROGRAM, "a_oscallbackTimer is null");
    return OS_STS_FAIL;
  }
  if (!m_postimeimpl) return OS_STS_FAIL;
  COsTimeImpl* impl = m_postimeimpl;
  std::lock_guard<std::mutex> control(impl->m_mutexControl);
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    if (impl->m_blAlive && impl->m_posthread.GetCommand() == OS_THREADCMD_NONE) {
      // The running timer takes the new values from its next cycle on.
      impl->m_iPeriod = a_iPeriod;
      impl->m_pfnCallBack = a_pfnCallBack;
      impl->m_pvArg = a_pvArg;
      impl->m_blStartPending = true;
      OSLOG(OS_LOG_ERROR, "There's already a timer started on this object...");
      return OS_STS_FAIL;
    }
  }
  // Idle, or a thread that is ending: let it end before the new one starts,
  // so that its last clean-up cannot wipe the values stored here.
  impl->m_posthread.Stop(false, 70000);
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    impl->m_iPeriod = a_iPeriod;
    impl->m_pfnCallBack = a_pfnCallBack;
    impl->m_pvArg = a_pvArg;
    impl->m_blStartPending = false;
    impl->m_blAlive = true;
  }
  if (impl->m_posthread.Start("Timer", &COsTimeImpl::OsTimerProcStart, impl) != OS_STS_SUCCESS) {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    impl->ClearTimer();
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::TimerStop() {
  if (!m_postimeimpl) return OS_STS_SUCCESS;
  std::lock_guard<std::mutex> state(m_postimeimpl->m_mutexState);
  m_postimeimpl->m_blStartPending = false;
  m_postimeimpl->m_posthread.SetCommand(OS_THREADCMD_HALT, true);
  return OS_STS_SUCCESS;
}

int COsTime::TimerStatus() {
  if (!m_postimeimpl) return 1;
  std::lock_guard<std::mutex> state(m_postimeimpl->m_mutexState);
  return m_postimeimpl->m_blAlive ? 2 : 1;
}

OsTimeCallBack COsTime::TimerGetCallBack() {
  if (!m_postimeimpl) return nullptr;
  std::lock_guard<std::mutex> state(m_postimeimpl->m_mutexState);
  return m_postimeimpl->m_pfnCallBack;
}

void* COsTime::TimerGetArg() {
  if (!m_postimeimpl) return nullptr;
  std::lock_guard<std::mutex> state(m_postimeimpl->m_mutexState);
  return m_postimeimpl->m_pvArg;
}

// Called with the state lock held: the thread has left its loop.
void COsTimeImpl::ClearTimer() {
  m_iPeriod = 0;
  m_pfnCallBack = nullptr;
  m_pvArg = nullptr;
  m_blStartPending = false;
  m_blAlive = false;
}

void* COsTimeImpl::OsTimerProcStart(void* a_pvThread) {
  OSLOGDBG(OS_LOG_INFO, "OsTimerProcStart started...");
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  COsTimeImpl* impl = thread ? static_cast<COsTimeImpl*>(thread->GetArg()) : nullptr;
  if (!impl) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is NULL...");
    return nullptr;
  }
  impl->TimerProc();
  return nullptr;
}

void COsTimeImpl::TimerProc() {
  const char* farewell = "OsTimerProcStart exiting...";
  bool cleared = false;
  try {
    for (;;) {
      if (m_posthread.GetCommand() != OS_THREADCMD_NONE) break;
      int period;
      {
        std::lock_guard<std::mutex> state(m_mutexState);
        period = m_iPeriod;
      }
      // The thread's event is set with the halt command; its wait counts on
      // the monotonic clock.
      EOSSTS waited = m_posthread.WaitForEvent(period, __FILE__, __LINE__);
      if (m_posthread.GetCommand() != OS_THREADCMD_NONE) break;
      if (waited == OS_STS_FAIL) {
        OSLOG(OS_LOG_ERROR, "OsTimerProcStart failed...");
        farewell = nullptr;
        break;
      }
      if (waited == OS_STS_SUCCESS) break;  // signalled without a halt
      if (waited != OS_STS_TIMEOUT) {
        OSLOG(OS_LOG_ERROR, "OsTimerProcStart unknown error...%d", (int)waited);
        farewell = nullptr;
        break;
      }
      OsTimeCallBack callback;
      void* arg;
      {
        std::lock_guard<std::mutex> state(m_mutexState);
        callback = m_pfnCallBack;
        arg = m_pvArg;
        m_blStartPending = false;
      }
      OSLOGDBG(OS_LOG_INFO, "OsTimerProcStart running callback...");
      if ((callback ? callback(arg) : OS_STS_SUCCESS) == OS_STS_SUCCESS) continue;
      // The decision and the clean-up under one hold of the lock, so that a
      // start made meanwhile is either seen here or finds the timer idle.
      std::lock_guard<std::mutex> state(m_mutexState);
      if (m_blStartPending && m_posthread.GetCommand() == OS_THREADCMD_NONE) continue;
      ClearTimer();
      cleared = true;
      farewell = "OsTimerProcStart ended by callback...";
      break;
    }
  } catch (...) {
    farewell = nullptr;
    OSLOG(OS_LOG_ERROR, "Exception in OsTimerProcStart...");
  }
  if (!cleared) {
    std::lock_guard<std::mutex> state(m_mutexState);
    ClearTimer();
  }
  if (farewell) OSLOGDBG(OS_LOG_INFO, "%s", farewell);
}
