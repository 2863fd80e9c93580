// The periodic timer of a COsTime object: one worker thread named "Timer"
// that calls the callback every period until it is stopped or the callback
// asks to stop.
//
// The thread is a private std::thread until the platform thread class can
// carry it.  Period, callback and argument, and the thread's life, are
// guarded by one lock, so that a start never races the thread's end: a start
// that finds the thread ending (halted, or past its last cycle) waits for it
// and starts a new one, and a start answered "already running" during a
// callback keeps the timer going with the new values even if that callback
// asks to stop.
#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

#include "os/os_coslog.h"
#include "os/os_costime.h"

class COsTimeImpl {
 public:
  // Serialises TimerStart against itself and the destructor (both may join).
  std::mutex m_mutexControl;
  // Guards everything below.
  std::mutex m_mutexState;
  std::condition_variable m_condEvent;
  bool m_blSignalled = false;
  bool m_blHalt = false;          // the thread command: halt
  bool m_blAlive = false;         // the thread runs its loop
  bool m_blStartPending = false;  // a start answered "already running" during the current callback
  int m_iPeriod = 0;
  OsTimeCallBack m_pfnCallBack = nullptr;
  void* m_pvArg = nullptr;
  std::thread m_thread;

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
    std::lock_guard<std::mutex> control(m_postimeimpl->m_mutexControl);
    if (m_postimeimpl->m_thread.joinable()) {
      if (m_postimeimpl->m_thread.get_id() == std::this_thread::get_id())
        m_postimeimpl->m_thread.detach();  // destroyed from its own callback: it ends on its own
      else
        m_postimeimpl->m_thread.join();
    }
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
    if (impl->m_blAlive && !impl->m_blHalt) {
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
  if (impl->m_thread.joinable()) impl->m_thread.join();
  {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    impl->m_iPeriod = a_iPeriod;
    impl->m_pfnCallBack = a_pfnCallBack;
    impl->m_pvArg = a_pvArg;
    impl->m_blSignalled = false;
    impl->m_blHalt = false;
    impl->m_blStartPending = false;
    impl->m_blAlive = true;
  }
  try {
    impl->m_thread = std::thread(&COsTimeImpl::TimerProc, impl);
  } catch (const std::system_error&) {
    std::lock_guard<std::mutex> state(impl->m_mutexState);
    impl->ClearTimer();
    OSLOG(OS_LOG_ERROR, "thread start failed...<Timer>");
    return OS_STS_FAIL;
  }
  pthread_setname_np(impl->m_thread.native_handle(), "Timer");
  return OS_STS_SUCCESS;
}

EOSSTS COsTime::TimerStop() {
  if (!m_postimeimpl) return OS_STS_SUCCESS;
  std::lock_guard<std::mutex> state(m_postimeimpl->m_mutexState);
  m_postimeimpl->m_blHalt = true;
  m_postimeimpl->m_blSignalled = true;
  m_postimeimpl->m_blStartPending = false;
  m_postimeimpl->m_condEvent.notify_all();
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

void COsTimeImpl::TimerProc() {
  OSLOGDBG(OS_LOG_INFO, "OsTimerProcStart started...");
  const char* farewell = "OsTimerProcStart exiting...";
  std::unique_lock<std::mutex> state(m_mutexState);
  try {
    for (;;) {
      if (m_blHalt) break;
      // Waits count on the monotonic clock: a wall-clock step neither
      // fires the timer early nor holds it back.
      bool signalled =
          m_condEvent.wait_for(state, std::chrono::milliseconds(m_iPeriod), [this] { return m_blSignalled; });
      if (m_blHalt) break;
      if (signalled) {
        m_blSignalled = false;
        break;
      }
      OsTimeCallBack callback = m_pfnCallBack;
      void* arg = m_pvArg;
      m_blStartPending = false;
      state.unlock();
      OSLOGDBG(OS_LOG_INFO, "OsTimerProcStart running callback...");
      EOSSTS result = callback ? callback(arg) : OS_STS_SUCCESS;
      state.lock();
      if (result == OS_STS_SUCCESS) continue;
      if (m_blStartPending && !m_blHalt) continue;  // started again meanwhile: the new values run on
      farewell = "OsTimerProcStart ended by callback...";
      break;
    }
  } catch (...) {
    if (!state.owns_lock()) state.lock();
    ClearTimer();
    state.unlock();
    OSLOG(OS_LOG_ERROR, "Exception in OsTimerProcStart...");
    return;
  }
  ClearTimer();
  state.unlock();
  OSLOGDBG(OS_LOG_INFO, "%s", farewell);
}
