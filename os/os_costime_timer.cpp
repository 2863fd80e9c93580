// The periodic timer of a COsTime object: one worker thread named "Timer"
// (a COsThread) that calls the callback every period until it is stopped
// with the thread's halt command or the callback asks to stop.
//
// A timer never has more than one thread.  A start made while the thread
// is ending (stopped, or past a callback that asked to stop) does not start
// a second one: the ending thread takes the new values and goes on.  No
// lock is held while a thread is waited for, so a callback may stop, start
// or destroy its own timer while another thread does the same.  Destroyed
// from its own callback, the object leaves its body to the thread, which
// frees it when it ends.
#include <mutex>
#include <new>

#include "os/os_coslog.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

class COsTimeImpl {
 public:
  COsThread m_posthread;
  // Guards everything below; never held while waiting for the thread.
  std::mutex m_mutexState;
  int m_iPeriod = 0;
  OsTimeCallBack m_pfnCallBack = nullptr;
  void* m_pvArg = nullptr;
  bool m_blAlive = false;         // a thread is claimed or runs its loop
  bool m_blHalt = false;          // a stop arrived (also before the thread had begun)
  bool m_blRestart = false;       // a start arrived while the thread was ending
  bool m_blStartPending = false;  // a start answered "already running" during the current callback
  bool m_blDestroying = false;    // the object goes: no start is taken any more
  bool m_blOrphaned = false;      // destroyed from its own callback: the thread frees the body
  bool m_blProcLeft = false;      // the thread has looked at the flag above and touches the body no more

  static void* OsTimerProcStart(void* a_pvThread);
  void TimerProc();
  void ClearTimer();
  void RequestHalt();
  bool Halted();
  bool EndOrGoOn(bool a_blEndedByCallback);
};

COsTime::COsTime() : m_postimeimpl(new (std::nothrow) COsTimeImpl) {
  if (m_postimeimpl)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_postimeimpl, (int)sizeof(COsTimeImpl),
             "COsTimeImpl");
}

COsTime::~COsTime() {
  if (!m_postimeimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_postimeimpl);
  COsTimeImpl* impl = m_postimeimpl;
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    impl->m_blDestroying = true;
    impl->RequestHalt();
    if (impl->m_blAlive && impl->m_posthread.GetId() == COsThread::GetThreadId()) {
      // Called from the callback: the thread still runs in the body.
      impl->m_blOrphaned = true;
      m_postimeimpl = nullptr;
      return;
    }
  }
  // The callback may still call this object (its starts are refused now):
  // the handle keeps its body until the thread has ended.  A callback that
  // does not come back within the stop's bound leaves the body to its
  // thread, as one destroyed from the callback does.
  impl->m_posthread.Stop(false, 70000);
  m_postimeimpl = nullptr;
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    if (impl->m_posthread.HasThreadLeftBehind() && !impl->m_blProcLeft) {
      impl->m_blOrphaned = true;
      return;
    }
  }
  delete impl;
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
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    if (impl->m_blDestroying) return OS_STS_FAIL;
    impl->m_iPeriod = a_iPeriod;
    impl->m_pfnCallBack = a_pfnCallBack;
    impl->m_pvArg = a_pvArg;
    if (impl->m_blAlive && impl->Halted()) {
      // The thread is ending: it goes on with these values instead.
      impl->m_blRestart = true;
      return OS_STS_SUCCESS;
    }
    if (impl->m_blAlive) {
      // The running timer takes the new values from its next cycle on.
      impl->m_blStartPending = true;
      OSLOG(OS_LOG_ERROR, "There's already a timer started on this object...");
      return OS_STS_FAIL;
    }
    impl->m_blAlive = true;
    impl->m_blHalt = false;
    impl->m_blRestart = false;
    impl->m_blStartPending = false;
    impl->m_blProcLeft = false;
  }
  // The previous thread, if any, has left its loop: reap it before the new
  // one starts on the same thread object.
  impl->m_posthread.Stop(false, 70000);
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
  m_postimeimpl->RequestHalt();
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
  m_blRestart = false;
  m_blAlive = false;
}

// Called with the state lock held.  The flag covers a stop that comes
// before the thread has begun, when its command cannot yet be set.
void COsTimeImpl::RequestHalt() {
  m_blHalt = true;
  m_blStartPending = false;
  m_blRestart = false;
  m_posthread.SetCommand(OS_THREADCMD_HALT, true);
}

// Called with the state lock held.
bool COsTimeImpl::Halted() { return m_blHalt || m_posthread.GetCommand() != OS_THREADCMD_NONE; }

// Called by the thread when its loop would end: true when a start made
// meanwhile keeps it going (the halt is then taken back), false when the
// timer is cleared and the thread ends.
bool COsTimeImpl::EndOrGoOn(bool a_blEndedByCallback) {
  std::lock_guard<std::mutex> state(m_mutexState);
  bool goOn = !m_blDestroying && (m_blRestart || (a_blEndedByCallback && m_blStartPending && !Halted()));
  if (goOn) {
    m_blHalt = false;
    m_blRestart = false;
    m_posthread.SetCommand(OS_THREADCMD_NONE, false);
    m_posthread.SetEvent(0);
    return true;
  }
  ClearTimer();
  return false;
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
  bool orphaned;
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    orphaned = impl->m_blOrphaned;
    impl->m_blProcLeft = true;
  }
  // The object was destroyed from its callback and left the body to us.
  if (orphaned) delete impl;
  return nullptr;
}

void COsTimeImpl::TimerProc() {
  const char* farewell = "OsTimerProcStart exiting...";
  try {
    for (;;) {
      bool halted;
      int period;
      {
        std::lock_guard<std::mutex> state(m_mutexState);
        halted = Halted();
        period = m_iPeriod;
      }
      bool byCallback = false;
      if (!halted) {
        // The thread's event is set with the halt command; its wait counts
        // on the monotonic clock.
        EOSSTS waited = m_posthread.WaitForEvent(period, __FILE__, __LINE__);
        std::unique_lock<std::mutex> state(m_mutexState);
        if (!Halted() && waited == OS_STS_FAIL) {
          OSLOG(OS_LOG_ERROR, "OsTimerProcStart failed...");
          farewell = nullptr;
        } else if (!Halted() && waited != OS_STS_TIMEOUT && waited != OS_STS_SUCCESS) {
          OSLOG(OS_LOG_ERROR, "OsTimerProcStart unknown error...%d", (int)waited);
          farewell = nullptr;
        } else if (!Halted() && waited == OS_STS_TIMEOUT) {
          OsTimeCallBack callback = m_pfnCallBack;
          void* arg = m_pvArg;
          m_blStartPending = false;
          state.unlock();
          OSLOGDBG(OS_LOG_INFO, "OsTimerProcStart running callback...");
          if ((callback ? callback(arg) : OS_STS_SUCCESS) == OS_STS_SUCCESS) continue;
          byCallback = true;
        }
        // Otherwise halted, or signalled without a halt: the loop ends.
      }
      if (EndOrGoOn(byCallback)) {
        farewell = "OsTimerProcStart exiting...";
        continue;
      }
      if (byCallback) farewell = "OsTimerProcStart ended by callback...";
      break;
    }
  } catch (...) {
    farewell = nullptr;
    OSLOG(OS_LOG_ERROR, "Exception in OsTimerProcStart...");
    std::lock_guard<std::mutex> state(m_mutexState);
    ClearTimer();
  }
  if (farewell) OSLOGDBG(OS_LOG_INFO, "%s", farewell);
}
