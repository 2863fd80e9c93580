// The facade's entry points that reach its device monitor.  A facade
// without a body logs and answers as if there were nothing; a body without
// a monitor answers the same, quietly unless said otherwise.
#include <cstring>

#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosusb.h"
#include "os/os_cosusbimpl.h"

// Returns from the method that uses it, so it has to come before the first use of m_posusbimpl.
// The argument may be left empty: USB_BODY_OR() expands to a plain return for the void methods,
// while USB_BODY_OR(false) returns false. The do/while (0) wrapper makes the whole check one
// statement that takes a semicolon.
#define USB_BODY_OR(value)                         \
  do {                                             \
    if (!m_posusbimpl) {                           \
      OSLOG(OS_LOG_ERROR, "m_posusbimpl is null..."); \
      return value;                                \
    }                                              \
  } while (0)

namespace {

// Folds two cases into one null: no state at all, and a state whose posmonitor is not set. The
// body's methods can then test a single pointer before they call the monitor.
COsMonitor* MonitorOf(OsUsbState* a_st) { return a_st ? a_st->posmonitor : nullptr; }

}  // namespace

// ---------------------------------------------------------------------------
// The handle.

EOSSTS COsUsb::MonitorStart(bool a_blUnused) {
  USB_BODY_OR(OS_STS_FAIL);
  return m_posusbimpl->MonitorStart(a_blUnused);
}

void COsUsb::MonitorStop() {
  USB_BODY_OR();
  m_posusbimpl->MonitorStop();
}

COsDeviceList* COsUsb::MonitorGetSnapshot(bool a_blUsb, bool a_blNet, EOSUSBWIRE a_eosusbwire) {
  USB_BODY_OR(nullptr);
  return m_posusbimpl->MonitorGetSnapshot(a_blUsb, a_blNet, a_eosusbwire);
}

// Needs no body, so a snapshot can still be freed when m_posusbimpl is null. The caller's pointer
// is cleared after the delete, which makes a second call with the same variable do nothing. Other
// copies of that pointer are not cleared and must not be used afterwards.
void COsUsb::MonitorFreeSnapshot(COsDeviceList** a_pposlist) {
  if (!a_pposlist || !*a_pposlist) return;
  delete *a_pposlist;
  *a_pposlist = nullptr;
}

OsUsbFind* COsUsb::MonitorLinkGetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine,
                                              COsDeviceList* a_poslist) {
  // A null list takes the same exit as a missing body, so the caller sees null in both cases and
  // has no link to walk.
  if (!m_posusbimpl || !a_poslist) {
    OSLOG(OS_LOG_ERROR, "m_posusbimpl is null...");
    return nullptr;
  }
  return m_posusbimpl->MonitorLinkGetFirstAndLock(a_szFunction, a_szFile, a_iLine, a_poslist);
}

// Continues a walk begun with MonitorLinkGetFirstAndLock on the same list; MonitorLinkUnlock is
// the call that ends it.
OsUsbFind* COsUsb::MonitorLinkGetNext(COsDeviceList* a_poslist, OsUsbFind* a_posusbfind) {
  if (!m_posusbimpl || !a_poslist) {
    OSLOG(OS_LOG_ERROR, "m_posusbimpl is null...");
    return nullptr;
  }
  return m_posusbimpl->MonitorLinkGetNext(a_poslist, a_posusbfind);
}

void COsUsb::MonitorLinkUnlock(COsDeviceList* a_poslist) {
  if (!m_posusbimpl || !a_poslist) {
    OSLOG(OS_LOG_ERROR, "m_posusbimpl is null...");
    return;
  }
  m_posusbimpl->MonitorLinkUnlock(a_poslist);
}

EOSSTS COsUsb::MonitorConfigureSet(const char* a_szFilter, const char* a_szName, const char* a_szPassword,
                                   char** a_pszReply, const char* a_szArg5, const char* a_szArg6) {
  USB_BODY_OR(OS_STS_FAIL);
  return m_posusbimpl->MonitorConfigureSet(a_szFilter, a_szName, a_szPassword, a_pszReply, a_szArg5, a_szArg6);
}

// Null stands both for a missing body and, from the body's own method, for a missing monitor.
const char* COsUsb::MonitorConfigureGet() {
  USB_BODY_OR(nullptr);
  return m_posusbimpl->MonitorConfigureGet();
}

char* COsUsb::MonitorConfigureNicsGet() {
  USB_BODY_OR(nullptr);
  return m_posusbimpl->MonitorConfigureNicsGet();
}

bool COsUsb::MonitorConfigureNicsSet(const char* a_szArg1, const char* a_szArg2) {
  USB_BODY_OR(false);
  return m_posusbimpl->MonitorConfigureNicsSet(a_szArg1, a_szArg2);
}

bool COsUsb::MonitorConfigureNicsRevert(const char* a_szArg1, const char* a_szArg2) {
  USB_BODY_OR(false);
  return m_posusbimpl->MonitorConfigureNicsRevert(a_szArg1, a_szArg2);
}

bool COsUsb::MonitorConfigureNicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread) {
  USB_BODY_OR(false);
  return m_posusbimpl->MonitorConfigureNicsScanSsid(a_szArg1, a_szArg2, a_posthread);
}

void COsUsb::MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUser) {
  USB_BODY_OR();
  m_posusbimpl->MonitorUserChanged(a_szLoggedIn, a_szSessionId, a_szUser);
}

// ---------------------------------------------------------------------------
// The body.

EOSSTS COsUsbImpl::MonitorStart(bool a_blUnused) {
  // A non-null monitor also proves that m_pstate is set, which is why the code below reads
  // m_pstate without another test.
  COsMonitor* monitor = MonitorOf(m_pstate);
  if (!monitor) {
    OSLOG(OS_LOG_ERROR, "m_posmonitor is NULL...");
    return OS_STS_SUCCESS;
  }
  // The monitor's own result is not passed on, so the status returned here does not tell whether
  // it started.
  monitor->MonitorStart(a_blUnused);
  // Replays a login that MonitorUserChanged stored earlier, perhaps when there was no monitor to
  // tell. For example, a stored "true" with session "7" is handed over here, right after the
  // start; a stored "false" or an empty buffer is not sent. The exact compare works because
  // MonitorUserChanged stores nothing but "true" or "false".
  if (!strcmp(m_pstate->szMonitorLoggedIn, "true"))
    monitor->MonitorUserChanged(m_pstate->szMonitorLoggedIn, m_pstate->szMonitorSessionId, m_pstate->szMonitorUser);
  return OS_STS_SUCCESS;
}

void COsUsbImpl::MonitorStop() {
  if (COsMonitor* monitor = MonitorOf(m_pstate)) monitor->MonitorStop();
}

COsDeviceList* COsUsbImpl::MonitorGetSnapshot(bool a_blUsb, bool a_blNet, EOSUSBWIRE a_eosusbwire) {
  COsMonitor* monitor = MonitorOf(m_pstate);
  return monitor ? monitor->MonitorGetSnapshot(a_blUsb, a_blNet, a_eosusbwire) : nullptr;
}

// Works on the list alone and never looks at m_pstate, so a snapshot can be walked even when there
// is no monitor. The function, file and line arguments are passed through to the list unchanged.
OsUsbFind* COsUsbImpl::MonitorLinkGetFirstAndLock(const char* a_szFunction, const char* a_szFile, int a_iLine,
                                                  COsDeviceList* a_poslist) {
  if (!a_poslist) {
    OSLOG(OS_LOG_ERROR, "argument is null...");
    return nullptr;
  }
  return a_poslist->LinkGetFirstAndLock(a_szFunction, a_szFile, a_iLine, true);
}

OsUsbFind* COsUsbImpl::MonitorLinkGetNext(COsDeviceList* a_poslist, OsUsbFind* a_posusbfind) {
  if (!a_poslist) {
    OSLOG(OS_LOG_ERROR, "argument is null...");
    return nullptr;
  }
  return a_poslist->LinkGetNext(a_posusbfind);
}

// Releases what MonitorLinkGetFirstAndLock took on the same list. Like the other link methods it
// goes straight to the list and does not involve the monitor.
void COsUsbImpl::MonitorLinkUnlock(COsDeviceList* a_poslist) {
  if (!a_poslist) {
    OSLOG(OS_LOG_ERROR, "argument is null...");
    return;
  }
  a_poslist->LinkUnlock();
}

EOSSTS COsUsbImpl::MonitorConfigureSet(const char* a_szFilter, const char* a_szName, const char* a_szPassword,
                                       char** a_pszReply, const char* a_szArg5, const char* a_szArg6) {
  // Without a monitor the call fails before FilterSet, and *a_pszReply is left as the caller set
  // it.
  COsMonitor* monitor = MonitorOf(m_pstate);
  return monitor ? monitor->FilterSet(a_szFilter, a_szName, a_szPassword, a_pszReply, a_szArg5, a_szArg6)
                 : OS_STS_FAIL;
}

const char* COsUsbImpl::MonitorConfigureGet() {
  COsMonitor* monitor = MonitorOf(m_pstate);
  return monitor ? monitor->FilterGet() : nullptr;
}

char* COsUsbImpl::MonitorConfigureNicsGet() {
  COsMonitor* monitor = MonitorOf(m_pstate);
  return monitor ? monitor->NicsGet() : nullptr;
}

bool COsUsbImpl::MonitorConfigureNicsSet(const char* a_szArg1, const char* a_szArg2) {
  COsMonitor* monitor = MonitorOf(m_pstate);
  // The && keeps a null monitor from being called, and it makes false mean either that there is no
  // monitor or that the monitor said no. The revert and scan methods below answer the same way.
  return monitor && monitor->NicsSet(a_szArg1, a_szArg2);
}

bool COsUsbImpl::MonitorConfigureNicsRevert(const char* a_szArg1, const char* a_szArg2) {
  COsMonitor* monitor = MonitorOf(m_pstate);
  return monitor && monitor->NicsRevert(a_szArg1, a_szArg2);
}

bool COsUsbImpl::MonitorConfigureNicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread) {
  COsMonitor* monitor = MonitorOf(m_pstate);
  return monitor && monitor->NicsScanSsid(a_szArg1, a_szArg2, a_posthread);
}

// Stores the user first and tells the monitor second. The stored copy is what MonitorStart reads,
// so a change reported while there is no monitor is kept rather than lost.
void COsUsbImpl::MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUser) {
  if (!m_pstate) return;
  // Reduces the input to two values. Only the exact text "true" counts: "True", "1" and null are
  // all stored as "false".
  COsString::SStrCpy(m_pstate->szMonitorLoggedIn, sizeof m_pstate->szMonitorLoggedIn,
                     a_szLoggedIn && !strcmp(a_szLoggedIn, "true") ? "true" : "false");
  // The text goes in as an argument to "%s", not as the format itself, so a percent sign in a
  // session or user name is copied literally. Null becomes an empty string.
  COsString::SStrPrintf(m_pstate->szMonitorSessionId, sizeof m_pstate->szMonitorSessionId, "%s",
                        a_szSessionId ? a_szSessionId : "");
  COsString::SStrPrintf(m_pstate->szMonitorUser, sizeof m_pstate->szMonitorUser, "%s", a_szUser ? a_szUser : "");
  // Passes the stored buffers instead of the caller's arguments, so the monitor gets the reduced
  // login value and no null pointers, the same data that a later MonitorStart would replay.
  if (COsMonitor* monitor = MonitorOf(m_pstate))
    monitor->MonitorUserChanged(m_pstate->szMonitorLoggedIn, m_pstate->szMonitorSessionId, m_pstate->szMonitorUser);
}

// Does no monitoring work: it logs that it was reached and returns, and so does the Wia variant
// below.
void COsUsbImpl::MonitorUsbThread(void*) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> MonitorUsbThread starting...");
  OSLOG(OS_LOG_ERROR, "we shouldn't be here!");
}

void COsUsbImpl::MonitorUsbThreadWia(void*) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> MonitorUsbThreadWia starting...");
  OSLOG(OS_LOG_ERROR, "we shouldn't be here!");
}

void* COsUsbImpl::MonitorUsbThreadProc(void* a_pvThread) {
  // The thread entry receives the COsThread itself; the argument meant for the thread's function
  // is fetched from it with GetArg.
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  MonitorUsbThread(thread->GetArg());
  // Exit is called on the thread object only after the thread's function has returned. The null
  // result carries no information.
  thread->Exit();
  return nullptr;
}

void* COsUsbImpl::MonitorUsbThreadWiaProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  MonitorUsbThreadWia(thread->GetArg());
  thread->Exit();
  return nullptr;
}
