// The reconnection thread of a cache entry: it opens the library session a
// moment after it starts, rebuilds it after a disconnect and whenever the
// scanner's button file comes or goes, and retries a refused resource lock.
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitorcache_body.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

namespace {

const int kIdle = -1;

bool ButtonFileExists(const char* a_szRecord) {
  char folder[32], path[512];
  OsUsbElement(a_szRecord, "folder", folder);
  OsMonitorCacheFiltersPath(path, sizeof path, folder, ".buttons");
  return folder[0] && COsFile::Exists(path);
}

// How long a stop of the reconnection thread waits for its end; a stop
// that gave up says again at this interval that it is still waiting.
const int kStopMs = 70000;

// The reply's address as the library hands it back, or 0.
unsigned long long UserArgument(const char* a_szText, const char* a_szCallback) {
  char name[64];
  OsUsbElement(a_szText, "callbackname", name);
  if (strcmp(name, a_szCallback) != 0) {
    OSLOG(OS_LOG_ERROR, "Unknown callbackname <%s>...", name);
    return 0;
  }
  char address[32];
  OsUsbElement(a_szText, "userargumentptr", address);
  unsigned long long value = strtoull(address, nullptr, 16);
  if (!value) OSLOG(OS_LOG_ERROR, "userargumentptr is null...");
  return value;
}

}  // namespace

std::atomic<void (*)(COsThread*, int, EOSTHREADCMD)> g_pfnOsMonitorCacheWaitReached{nullptr};

bool OsMonitorCacheWait(COsThread* a_posthread, int a_iMs, bool* a_pblTimedOut) {
  if (a_pblTimedOut) *a_pblTimedOut = false;
  EOSTHREADCMD command = a_posthread->GetCommand();
  if (void (*reached)(COsThread*, int, EOSTHREADCMD) = g_pfnOsMonitorCacheWaitReached.load())
    reached(a_posthread, a_iMs, command);
  if (command != OS_THREADCMD_NONE) return false;
  if (a_iMs > 0) {
    bool timedOut = a_posthread->WaitForEvent(a_iMs, __FILE__, __LINE__) == OS_STS_TIMEOUT;
    if (a_pblTimedOut) *a_pblTimedOut = timedOut;
  }
  return a_posthread->GetCommand() == OS_THREADCMD_NONE;
}

void OsMonitorCacheThreadEnd::Mark() {
  std::lock_guard<std::mutex> guard(m_mutex);
  m_blMarked = true;
  m_marked.notify_all();
}

bool OsMonitorCacheThreadEnd::IsMarked() {
  std::lock_guard<std::mutex> guard(m_mutex);
  return m_blMarked;
}

bool OsMonitorCacheThreadEnd::WaitFor(int a_iMs) {
  std::unique_lock<std::mutex> lock(m_mutex);
  return m_marked.wait_for(lock, std::chrono::milliseconds(a_iMs), [this] { return m_blMarked; });
}

void OsMonitorCacheStopThread(COsThread* a_posthread, OsMonitorCacheThreadEnd* a_pend, unsigned long a_u32Ms) {
  a_posthread->Stop(false, a_u32Ms);
  if (!a_pend || a_pend->IsMarked()) return;
  // The stop gave up and left the thread running: deleting its object or
  // its entry now would pull them from under it.
  OSLOG(OS_LOG_ERROR,
        "usbpnp>>> COsMonitorCache::ReconnectionStop: the reconnection thread did not stop in time, we wait for its "
        "end before deleting it...");
  while (!a_pend->WaitFor(kStopMs))
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitorCache::ReconnectionStop: still waiting for the reconnection thread...");
  OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitorCache::ReconnectionStop: the reconnection thread has ended...");
}

// The library names the entry by the address it was given; an address
// that names no live entry (an entry deleted while the library still
// called back) is dropped, and the entry stays alive until the callback
// returns.
COsMonitorCache* OsMonitorCacheFromCallback(const char* a_szText, const char* a_szCallback) {
  if (!a_szText) {
    OSLOG(OS_LOG_ERROR, "null argument...");
    return nullptr;
  }
  unsigned long long address = UserArgument(a_szText, a_szCallback);
  if (!address) return nullptr;
  COsMonitorCache* entry = osmonitorcache::Acquire(address);
  if (!entry) OSLOG(OS_LOG_ERROR, "userargumentptr names no cache entry...<%s>", a_szText);
  return entry;
}

int COsMonitorCache::ConnectionChangeLaunchpad(const char* a_szText) {
  OSLOGDBG(OS_LOG_INFO, "callback>>> connectionchange(adf) %s", a_szText ? a_szText : "");
  COsMonitorCache* entry = OsMonitorCacheFromCallback(a_szText, "connectionchange");
  if (!entry) return 0;
  entry->ConnectionChange(a_szText);
  osmonitorcache::Release(entry);
  return 0;
}

void COsMonitorCache::ConnectionChange(const char* a_szText) {
  if (!m_pbody || !strstr(a_szText, "<deviceonline>false</deviceonline>")) return;
  std::lock_guard<std::mutex> guard(m_pbody->mutexThread);
  if (m_pbody->posthread) m_pbody->posthread->SetEvent(1);
}

bool COsMonitorCache::HasReconnectionThread() {
  if (!m_pbody) return false;
  std::lock_guard<std::mutex> guard(m_pbody->mutexThread);
  return m_pbody->posthread != nullptr;
}

void COsMonitorCache::ReconnectionStart() {
  if (!m_pbody || HasReconnectionThread()) return;
  if (OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_RECONENCTIONSTART) == 0) return;
  COsThread* thread = new (std::nothrow) COsThread();
  if (!thread) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return;
  }
  std::shared_ptr<OsMonitorCacheThreadEnd> end(new (std::nothrow) OsMonitorCacheThreadEnd());
  if (!end) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    delete thread;
    return;
  }
  m_pbody->blThreadStarted = false;
  {
    std::lock_guard<std::mutex> guard(m_pbody->mutexThread);
    m_pbody->posthread = thread;
    m_pbody->threadEnd = end;
  }
  const bool started =
      thread->Start("reconnectionthread", &COsMonitorCache::ReconnectionThreadLaunchpad, this) == OS_STS_SUCCESS;
  if (started && thread->AwaitReported([this] { return m_pbody->blThreadStarted.load(); })) return;
  // A thread that ended before it started its work is gone with it: a
  // later start makes a new one.
  if (!started) OSLOG(OS_LOG_ERROR, "Start failed...");
  {
    std::lock_guard<std::mutex> guard(m_pbody->mutexThread);
    m_pbody->posthread = nullptr;
    m_pbody->threadEnd.reset();
  }
  delete thread;
}

bool COsMonitorCache::ReconnectionStop() {
  if (!m_pbody) return false;
  std::lock_guard<std::mutex> turn(m_pbody->mutexReconnection);
  COsThread* thread = nullptr;
  std::shared_ptr<OsMonitorCacheThreadEnd> end;
  {
    std::lock_guard<std::mutex> guard(m_pbody->mutexThread);
    thread = m_pbody->posthread;
    end = m_pbody->threadEnd;
  }
  if (!thread) return false;
  OsMonitorCacheStopThread(thread, end.get(), kStopMs);
  {
    std::lock_guard<std::mutex> guard(m_pbody->mutexThread);
    m_pbody->posthread = nullptr;
    m_pbody->threadEnd.reset();
  }
  delete thread;
  return true;
}

void* COsMonitorCache::ReconnectionThreadLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  if (!thread) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is NULL...");
    return nullptr;
  }
  COsMonitorCache* entry = static_cast<COsMonitorCache*>(thread->GetArg());
  if (!entry) {
    OSLOG(OS_LOG_ERROR, "Thread arg is NULL...");
    return nullptr;
  }
  std::shared_ptr<OsMonitorCacheThreadEnd> end;
  {
    std::lock_guard<std::mutex> guard(entry->m_pbody->mutexThread);
    end = entry->m_pbody->threadEnd;
  }
  // Declared before the work: it is marked after the thread's last use of
  // its object, when Exit's unwinding leaves this frame.
  OsMonitorCacheThreadEndMark mark(end);
  entry->ReconnectionThread(thread);
  thread->Exit();
  return nullptr;
}

void COsMonitorCache::ReconnectionThread(COsThread* a_posthread) {
  COsMonitorCacheBody* b = m_pbody;
  t_posthreadReconnection = a_posthread;
  const int retryDelay = (int)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGDELAY);
  const int retryLimit = (int)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETINITIALIZEBUTTONMONITORINGRETRIES);
  int delay = 0;
  int failures = 0;
  bool hasButtons = ButtonFileExists(b->record.c_str());
  // Start: a moment for the scanner to settle on its wire.
  b->blThreadStarted = true;
  if (!OsMonitorCacheWait(a_posthread,
                          (int)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETINITIALIZEBUTTONCHANGINGWIRES)))
    return;
  for (;;) {
    if (delay != 0) {
      if (delay == kIdle) {
        // Idle: while the button file stays, nothing to do.  A halt goes
        // on to the recheck, which closes the session.
        bool timedOut = false;
        if (hasButtons && OsMonitorCacheWait(a_posthread, 10000, &timedOut) && timedOut &&
            ButtonFileExists(b->record.c_str()))
          continue;
      } else if (!OsMonitorCacheWait(a_posthread, delay)) {
        break;
      }
      // Recheck: the session is rebuilt from scratch.
      hasButtons = ButtonFileExists(b->record.c_str());
      OSLOGDBG(OS_LOG_INFO, "event>>> ReconnectionThread waking up...<%d>", (int)hasButtons);
      CleanupButtonMonitoring(nullptr);
      if (!OsMonitorCacheWait(a_posthread, retryDelay)) break;
    }
    bool hadButtons = hasButtons;
    bool done = InitializeButtonMonitoring(&delay);
    hasButtons = hadButtons && done;
    if (done) {
      delay = kIdle;
      failures = 0;
    } else if (delay != 0) {
      CleanupButtonMonitoring(nullptr);
      failures = 0;
    } else if (++failures > retryLimit) {
      OSLOG(OS_LOG_ERROR,
            "event>>> COsMonitorCache::ReconnectionThread: failed on InitializeButtonMonitoring, we hit our retry "
            "limit...");
      delay = kIdle;
    } else {
      OSLOG(OS_LOG_ERROR,
            "event>>> COsMonitorCache::ReconnectionThread: failed on InitializeButtonMonitoring, we'll try again "
            "soon...");
      delay = retryDelay;
    }
  }
}
