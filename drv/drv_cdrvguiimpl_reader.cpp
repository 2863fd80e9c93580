// The GUI-to-driver channel: the "Gui2Drv" reader thread cuts the byte
// stream into messages, answers the urgent ones at once and hands every
// other one, parsed, to the dispatcher through the ring of 32 documents.
#include <cstring>

#include "dev/dev_cdev.h"
#include "drv/drv_cdrvchannelpair.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"

namespace {

// Handed to Stop for the writer's thread in ReaderLost; 70000 ms is 70 seconds.
const unsigned long kThreadStopMs = 70000;

}  // namespace

void* CDrvGuiImpl::DrvGuiGuiToDriverProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvGuiImpl* gui = thread ? static_cast<CDrvGuiImpl*>(thread->GetArg()) : nullptr;
  if (!gui) {
    OSLOG(OS_LOG_ERROR, "g2drv>>> a_pvArg is null...");
    return nullptr;
  }
  gui->DrvGuiGuiToDriver(thread);
  thread->Exit();
  return nullptr;
}

// Runs for the life of the channel: Read calls ReaderHandle with each message and its ring slot,
// and ReaderLost through the second callback.
void CDrvGuiImpl::DrvGuiGuiToDriver(COsThread* a_posthread) {
  DrvGuiState* st = m_pstate;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  MarkOwnThread();
  for (COsXml* document : reader->aposxml) document->SetAtomIncrement(512);
  Channels().Read(
      a_posthread,
      [this, reader](const char* a_szMessage, size_t a_u64Length, unsigned a_uSlot) {
        return ReaderHandle(a_szMessage, a_u64Length, reader, a_uSlot);
      },
      [this] { ReaderLost(); });
  OSLOGDBG(OS_LOG_INFO, "g2drv>>> exiting from gui commands twain thread...");
  // Whoever waits for the GUI's answer learns that none will come.
  st->blChannelLost = true;
  // The flag is set before the signal, so a waiter that wakes here already finds the channel lost.
  SignalGui();
  a_posthread->SetUserStatus(0);
}

void CDrvGuiImpl::ReaderLost() {
  DrvGuiState* st = m_pstate;
  // Without a log object, or with a state of 4 or less, a lost channel ends here; from 5 on the
  // cancel and the writer's stop follow.
  if (!g_poslog || g_poslog->GetDsState() <= 4) return;
  if (st->blUiVisible && st->pdev) st->pdev->SetDriverEvent(DEV_EVENT_UIBUTTON, "cancel");
  st->pdrvtaskmgrWriter->posthread->Stop(false, kThreadStopMs);
}

// One message: an urgent command runs here and its slot is skipped; any
// other message is parsed into the slot for the dispatcher.
bool CDrvGuiImpl::ReaderHandle(const char* a_szMessage, size_t a_u64Length, CDrvTaskMgr* a_preader,
                               unsigned a_uSlot) {
  DrvGuiState* st = m_pstate;
  // Each message takes a number, urgent or not. With a document numbered 7 and a cancel numbered
  // 8, comparing au64SlotSeq with u64CancelSeq shows that the document came first.
  const unsigned long long seq = ++st->u64MessageSeq;
  const long long id = DrvGuiFrameId(a_szMessage, a_u64Length);
  char command[64] = "";
  DrvGuiFrameFirstCommand(a_szMessage, a_u64Length, command, sizeof command);
  COsXml* document = a_preader->aposxml[a_uSlot];
  const bool cleared = !strcmp(command, "messagecleared") || !strcmp(command, "dialogcleared");
  if (cleared) {
    // Parsed into a document of its own, because the slot's document is marked as skipped below
    // and hands nothing to the dispatcher.
    COsXml* own = OsMemNew(COsXml);
    if (!own) {
      OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
      return false;
    }
    if (own->DocumentLoad(a_szMessage, (int)a_u64Length) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "Load failed...");
      OSLOG(OS_LOG_ERROR, "%.*s", (int)a_u64Length, a_szMessage);
      OsMemDelete(own);
      return false;
    }
    own->NodeRewind();
    // Only two commands reach this point, so the first letter tells them apart.
    if (command[0] == 'm')
      DispatcherMessageCleared(own, id);
    else
      DispatcherDialogCleared(own, id);
    OsMemDelete(own);
  } else if (!strcmp(command, "requestscancancel")) {
    st->u64CancelSeq = seq;
    // The urgent handlers from here on get the task id alone; their message is not parsed.
    DispatcherRequestScanCancel(nullptr, id);
  } else if (!strcmp(command, "calibrateend")) {
    DispatcherCalibrateEnd(nullptr, id);
  } else if (!strcmp(command, "imageend")) {
    DispatcherImageEnd(nullptr, id);
  } else {
    if (document->DocumentLoad(a_szMessage, (int)a_u64Length) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "g2drv>>> DocumentLoad failed...");
      OSLOG(OS_LOG_ERROR, "g2drv>>> %.*s", (int)a_u64Length, a_szMessage);
      return false;
    }
    st->au64SlotSeq[a_uSlot] = seq;
    // The state is stored last: a dispatcher that sees LOADED must find the document and its
    // number complete.
    a_preader->aiSlot[a_uSlot].store(DRV_RINGSLOT_LOADED);
    return true;
  }
  // The urgent message still used up its slot, so the slot is marked and the dispatcher can step
  // over it.
  document->DocumentSetStateSkip();
  a_preader->aiSlot[a_uSlot].store(DRV_RINGSLOT_SKIP);
  return true;
}
