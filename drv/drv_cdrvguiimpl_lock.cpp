// The interface lock that serialises host tasks and GUI commands until the
// GUI reports it is ready, and the waits on the GUI signal event: for the
// GUI to become ready and for the user's answer to a box.
#include <sched.h>

#include <atomic>

#include "drv/drv_cdrvguiimpl.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

// The first wait after the GUI became ready forgets the ready signal.
std::atomic<bool> s_blFirstPass{true};

// The bridge whose channel thread the calling thread is, if any.
thread_local const CDrvGuiImpl* t_pdrvguiimplOwn = nullptr;

const unsigned int kWaitStepMs = 100;
const int kSpinTries = 1000;

// The lock word: tried with a yield between attempts, and, once the holder
// is plainly busy with a long task, with a pause of a millisecond, so that
// a waiting host task does not spin a processor for the whole command.
void TakeLockWord(void volatile** a_ppvWord) {
  for (int tries = 0; COsSync::SpinLockNoWait(a_ppvWord) != OS_STS_SUCCESS; ++tries) {
    if (tries < kSpinTries)
      sched_yield();
    else
      COsTime::Sleep(1);
  }
}

}  // namespace

void CDrvGuiImpl::InterfaceLock(const char* a_szCaller) {
  DrvGuiState* st = m_pstate;
  if (COsCfg::IsWia() || st->blUiReady) return;
  const char* caller = a_szCaller ? a_szCaller : "";
  const unsigned long long self = COsThread::GetThreadId();
  OSLOGDBG(OS_LOG_INFO, "InterfaceLock: %s (request,%llu,%llu)", caller, st->u64InterfaceOwner.load(), self);
  if (st->u64InterfaceOwner.load() != self) {
    TakeLockWord(&st->pvInterfaceLock);
    st->u64InterfaceOwner = self;
  } else {
    OSLOGDBG(OS_LOG_INFO, "InterfaceLock: same thread detected...");
  }
  ++st->u32InterfaceCount;
  OSLOGDBG(OS_LOG_INFO, "InterfaceLock: %s %u", caller, st->u32InterfaceCount);
}

// Only the owner releases a level: an unlock from any other thread would
// free the lock under its owner.
void CDrvGuiImpl::InterfaceUnlock(const char* a_szCaller) {
  DrvGuiState* st = m_pstate;
  if (COsCfg::IsWia()) return;
  const char* caller = a_szCaller ? a_szCaller : "";
  if (st->u64InterfaceOwner.load() != COsThread::GetThreadId()) {
    OSLOGDBG(OS_LOG_INFO, "InterfaceUnlock: %s is not the owner, ignored...", caller);
    return;
  }
  if (st->u32InterfaceCount == 0) return;
  --st->u32InterfaceCount;
  OSLOGDBG(OS_LOG_INFO, "InterfaceUnlock: %s %u", caller, st->u32InterfaceCount);
  if (st->u32InterfaceCount == 0) {
    st->u64InterfaceOwner = 0;
    COsSync::SpinUnlock(&st->pvInterfaceLock);
  }
}

void CDrvGuiImpl::MarkOwnThread() { t_pdrvguiimplOwn = this; }

bool CDrvGuiImpl::OnOwnThread() const { return t_pdrvguiimplOwn == this; }

EOSSTS CDrvGuiImpl::WaitForGui(long a_lTimeoutMs) {
  DrvGuiState* st = m_pstate;
  if (st->blNoGui) return OS_STS_SUCCESS;
  if (st->blUiReady) {
    if (s_blFirstPass.exchange(false)) {
      COsSync* event = st->possyncGui.load();
      if (event) event->EventReset();
    }
    return OS_STS_SUCCESS;
  }
  // A command of the GUI itself runs on its dispatcher or reader, the only
  // threads that could take in its uiready: the GUI is there, and waiting
  // here would wait for ourselves.
  if (OnOwnThread()) {
    OSLOGDBG(OS_LOG_INFO, "UI not ready yet...the GUI's own command goes on...");
    return OS_STS_SUCCESS;
  }
  OSLOGDBG(OS_LOG_INFO, "UI not ready yet...");
  // The dispatcher needs the lock to run the GUI's "uiready".
  InterfaceUnlock("WaitForGui");
  s_blFirstPass = false;
  if (a_lTimeoutMs == 0) {
    OSLOGDBG(OS_LOG_INFO, "UI timeout...");
    return DRV_GUI_STS_BUSY;
  }
  if (a_lTimeoutMs < 0) return OS_STS_SUCCESS;
  long waited = 0;
  for (;;) {
    if (st->blUiReady) {
      OSLOGDBG(OS_LOG_INFO, "UI is ready...");
      return OS_STS_SUCCESS;
    }
    COsSync* event = st->possyncGui.load();
    if (st->u32StartState == DRV_GUISTART_FAILED || !event) return OS_STS_FAIL;
    if (waited >= a_lTimeoutMs) {
      OSLOGDBG(OS_LOG_INFO, "UI timeout...");
      return DRV_GUI_STS_BUSY;
    }
    event->EventWait(kWaitStepMs, nullptr, 0);
    waited += (long)kWaitStepMs;
  }
}

EDBINFOBUTTON CDrvGuiImpl::TestInfoBox(int a_iTimeoutMs) {
  DrvGuiState* st = m_pstate;
  for (;;) {
    COsSync* event = st->possyncGui.load();
    if (!event || st->u32StartState == DRV_GUISTART_FAILED || st->blChannelLost) return DB_INFOBUTTON_CANCEL;
    const EOSSTS sts =
        event->EventWait(a_iTimeoutMs < 0 ? OS_SYNC_INFINITE : (unsigned int)a_iTimeoutMs, nullptr, 0);
    if (sts == OS_STS_TIMEOUT) return DB_INFOBUTTON_NONE;
    if (sts != OS_STS_SUCCESS) return (EDBINFOBUTTON)OS_STS_FAIL;
    EDBINFOBUTTON answer = DB_INFOBUTTON_NONE;
    if (st->blRequestInfoCancelPressed)
      answer = DB_INFOBUTTON_CANCEL;
    else if (st->blRequestInfoOkPressed || st->blRequestInfoYesPressed)
      answer = DB_INFOBUTTON_OK;
    else if (st->blRequestInfoNoPressed)
      answer = DB_INFOBUTTON_NO;
    if (answer != DB_INFOBUTTON_NONE) {
      ClearInfoBox(false);
      return answer;
    }
    // A GUI that is gone or stopping answers no box: the wait ends as a
    // cancel instead of sleeping for ever.
    if (st->blChannelLost || st->blGuiStopping) return DB_INFOBUTTON_CANCEL;
    OSLOG(OS_LOG_ERROR, "Unsupported button pushed...");
    OSLOG(OS_LOG_ERROR, "m_blRequestScanPressed.........%d", (int)st->blRequestScanPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestOkPressed...........%d", (int)st->blRequestOkPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestCancelPressed.......%d", (int)st->blRequestCancelPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blAutoColorLearnPressed......%d", (int)st->blAutoColorLearnPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestPreviewPressed......%d", (int)st->blRequestPreviewPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blEcdoCustomLearnPressed.....%d", (int)st->blEcdoCustomLearnPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestInfoOkPressed.......%d", (int)st->blRequestInfoOkPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestInfoCancelPressed...%d", (int)st->blRequestInfoCancelPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestInfoYesPressed......%d", (int)st->blRequestInfoYesPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blRequestInfoNoPressed.......%d", (int)st->blRequestInfoNoPressed.load());
    OSLOG(OS_LOG_ERROR, "m_blMessageCount...............%d", (int)st->blMessageCount.load());
  }
}

void CDrvGuiImpl::ClearInfoBox(bool a_blClearDialog) {
  DrvGuiState* st = m_pstate;
  if (a_blClearDialog) MessageManagerClear(DEV_DLG_MESSAGE);
  ResumeHealthCheck();
  st->blRequestInfoOkPressed = false;
  st->blRequestInfoCancelPressed = false;
  st->blRequestInfoYesPressed = false;
  st->blRequestInfoNoPressed = false;
  st->blRequestScanPressed = false;
  st->blRequestOkPressed = false;
  st->blRequestCancelPressed = false;
  st->blRequestPreviewPressed = false;
}
