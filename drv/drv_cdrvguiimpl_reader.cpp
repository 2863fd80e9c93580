// The GUI-to-driver channel: the "Gui2Drv" reader thread cuts the byte
// stream into messages, answers the urgent ones at once and hands every
// other one, parsed, to the dispatcher through the ring of 32 documents.
#include <cstring>

#include "dev/dev_cdev.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

const unsigned long long kGrowAt = 32768;
const unsigned long long kGrowBy = 0x80000;
const unsigned long long kReadPiece = 65536;
const long long kGoWaitMs = 60000;
const unsigned long kThreadStopMs = 70000;
const unsigned long kReadForever = 0xFFFFFFFFUL;
const EOSSTS kNothingYet = static_cast<EOSSTS>(12);

bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

// Waits until the ring slot is free again; false on a stop.
bool WaitSlotFree(CDrvTaskMgr* a_preader, unsigned a_uSlot, COsThread* a_posthread, int a_iStepMs) {
  while (a_preader->aiSlot[a_uSlot].load() != DRV_RINGSLOT_FREE) {
    if (Halted(a_posthread)) return false;
    a_posthread->WaitForEvent(a_iStepMs, __FILE__, __LINE__);
  }
  return !Halted(a_posthread);
}

// Room for the next read: the buffer grows once little is left.
bool MakeRoom(CDrvTaskMgr* a_preader, size_t a_u64Held) {
  if (a_preader->u64BufferSize - a_u64Held > kGrowAt) return true;
  const unsigned long long size = a_preader->u64BufferSize + kGrowBy;
  char* grown = static_cast<char*>(OsMemAlloc(size));
  if (!grown) {
    OSLOG(OS_LOG_ERROR, "g2drv>>> OsMemAlloc failed...");
    return false;
  }
  memcpy(grown, a_preader->szBuffer, a_u64Held);
  grown[a_u64Held] = 0;
  OsMemFree(a_preader->szBuffer);
  a_preader->szBuffer = grown;
  a_preader->u64BufferSize = size;
  return true;
}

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

void CDrvGuiImpl::DrvGuiGuiToDriver(COsThread* a_posthread) {
  DrvGuiState* st = m_pstate;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  for (COsXml* document : reader->aposxml) document->SetAtomIncrement(512);
  OsMemFree(reader->szBuffer);
  reader->u64BufferSize = DRV_TASKMGR_BUFFER;
  reader->szBuffer = static_cast<char*>(OsMemAlloc(DRV_TASKMGR_BUFFER));
  bool run = reader->szBuffer != nullptr;
  if (!run) OSLOG(OS_LOG_ERROR, "g2drv>>> OsMemAlloc failed...");
  if (run && reader->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "g2drv>>> listen failed on GUI...");
    run = false;
  }
  st->blReaderListened = run;
  if (run) {
    const long long deadline = OsTimeMonotonicMs() + kGoWaitMs;
    while (!reader->blGo && !Halted(a_posthread) && OsTimeMonotonicMs() < deadline)
      a_posthread->WaitForEvent(1000, __FILE__, __LINE__);
    OSLOGDBG(OS_LOG_INFO, "g2drv>>> SetEvent received for DrvGuiGuiToDriverProc...");
  }
  reader->u32Ready = 1;
  size_t held = 0;
  unsigned slot = 0;
  while (run) {
    if (Halted(a_posthread) || !WaitSlotFree(reader, slot, a_posthread, 2000)) {
      OSLOGDBG(OS_LOG_INFO, "g2drv>>> stop command received...");
      break;
    }
    if (!MakeRoom(reader, held)) break;
    unsigned long count = 0;
    // A read clears what it may fill: a piece at a time, not the whole
    // free space, keeps that cost to the size of what arrives.
    const unsigned long long room = reader->u64BufferSize - held - 1;
    const EOSSTS sts = reader->possocket->ReadString(reader->szBuffer + held,
                                                     (unsigned long)(room < kReadPiece ? room : kReadPiece), &count,
                                                     kReadForever, 0);
    if (sts == kNothingYet) continue;
    if (sts != OS_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "g2drv>>> error reading GUI socket (we're probably shutting down)...%d", (int)sts);
      ReaderLost();
      break;
    }
    held += count;
    reader->szBuffer[held] = 0;
    run = ReaderTakeMessages(reader, a_posthread, &held, &slot);
  }
  OSLOGDBG(OS_LOG_INFO, "g2drv>>> exiting from gui commands twain thread...");
  // Whoever waits for the GUI's answer learns that none will come.
  st->blChannelLost = true;
  SignalGui();
  reader->possocket->Close(false);
  a_posthread->SetUserStatus(0);
}

void CDrvGuiImpl::ReaderLost() {
  DrvGuiState* st = m_pstate;
  if (!g_poslog || g_poslog->GetDsState() <= 4) return;
  if (st->blUiVisible && st->pdev) st->pdev->SetDriverEvent(DEV_EVENT_UIBUTTON, "cancel");
  st->pdrvtaskmgrWriter->posthread->Stop(false, kThreadStopMs);
}

// Takes every whole message from the front of the buffer; false when the
// reader is to end.
bool CDrvGuiImpl::ReaderTakeMessages(CDrvTaskMgr* a_preader, COsThread* a_posthread, size_t* a_pu64Held,
                                     unsigned* a_puSlot) {
  char* buffer = a_preader->szBuffer;
  while (*a_pu64Held > 0) {
    if (!WaitSlotFree(a_preader, *a_puSlot, a_posthread, 100)) return false;
    size_t length = 0;
    const EDRVGUIFRAME frame = DrvGuiFrameFind(buffer, *a_pu64Held, &length);
    if (frame == DRV_GUIFRAME_PARTIAL) return true;
    if (frame == DRV_GUIFRAME_BROKEN) {
      OSLOG(OS_LOG_ERROR, "g2drv>>> broken message from the GUI...%.*s", (int)(*a_pu64Held < 255 ? *a_pu64Held : 255),
            buffer);
      return false;
    }
    OSLOGDBG(OS_LOG_INFO, "<GUI2DRV>%.*s</GUI2DRV>", (int)length, buffer);
    if (!ReaderHandle(buffer, length, a_preader, *a_puSlot)) return false;
    m_pstate->pdrvtaskmgrDispatcher->posthread->SetEvent(1);
    memmove(buffer, buffer + length, *a_pu64Held - length);
    *a_pu64Held -= length;
    buffer[*a_pu64Held] = 0;
    *a_puSlot = (*a_puSlot + 1) % DRV_TASKMGR_DOCUMENTS;
  }
  return true;
}

// One message: an urgent command runs here and its slot is skipped; any
// other message is parsed into the slot for the dispatcher.
bool CDrvGuiImpl::ReaderHandle(const char* a_szMessage, size_t a_u64Length, CDrvTaskMgr* a_preader,
                               unsigned a_uSlot) {
  const long long id = DrvGuiFrameId(a_szMessage, a_u64Length);
  char command[64] = "";
  DrvGuiFrameFirstCommand(a_szMessage, a_u64Length, command, sizeof command);
  COsXml* document = a_preader->aposxml[a_uSlot];
  const bool cleared = !strcmp(command, "messagecleared") || !strcmp(command, "dialogcleared");
  if (cleared) {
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
    if (command[0] == 'm')
      DispatcherMessageCleared(own, id);
    else
      DispatcherDialogCleared(own, id);
    OsMemDelete(own);
  } else if (!strcmp(command, "requestscancancel")) {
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
    a_preader->aiSlot[a_uSlot].store(DRV_RINGSLOT_LOADED);
    return true;
  }
  document->DocumentSetStateSkip();
  a_preader->aiSlot[a_uSlot].store(DRV_RINGSLOT_SKIP);
  return true;
}
