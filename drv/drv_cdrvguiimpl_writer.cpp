// The driver-to-GUI channel: the one-slot mailbox every sender queues its
// task in, and the "Drv2Gui" writer thread that frames and writes it.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "dev/dev_cdev.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const int kStartWaitMs = 5000;
const int kFailedStartRecheckMs = 100;
const long long kGoWaitMs = 60000;

// One mailbox lock for every GUI object: senders queue in the order they
// take it.
std::mutex s_mutexMailbox;

// The writer's buffer holds a_u64Size bytes, grown to at least twice its
// size when it is smaller; false, the buffer as it was, when no memory can
// be had.
bool WriterRoom(CDrvTaskMgr* a_pwriter, size_t a_u64Size) {
  if (a_u64Size <= a_pwriter->u64BufferSize) return true;
  const size_t size = std::max<size_t>(a_u64Size, 2 * a_pwriter->u64BufferSize);
  char* buffer = static_cast<char*>(OsMemAlloc(size));
  if (!buffer) return false;
  OsMemFree(a_pwriter->szBuffer);
  a_pwriter->szBuffer = buffer;
  a_pwriter->u64BufferSize = size;
  return true;
}

// A buffer grown for a long task goes back to its first size once the task
// is written (the mailbox still full, so no sender touches it): the memory
// follows the task in the mailbox, not the longest one ever sent.
void WriterRoomBack(CDrvTaskMgr* a_pwriter) {
  if (a_pwriter->u64BufferSize <= DRV_TASKMGR_BUFFER) return;
  char* buffer = static_cast<char*>(OsMemAlloc(DRV_TASKMGR_BUFFER));
  if (!buffer) return;
  buffer[0] = 0;
  OsMemFree(a_pwriter->szBuffer);
  a_pwriter->szBuffer = buffer;
  a_pwriter->u64BufferSize = DRV_TASKMGR_BUFFER;
}

}  // namespace

EOSSTS CDrvGuiImpl::SendToGui(const char* a_szTask, const char* a_szFile, int a_iLine) {
  DrvGuiState* st = m_pstate;
  if (!st || st->blNoGui) return OS_STS_SUCCESS;
  const char* file = a_szFile ? a_szFile : "";
  // A sender on the start thread itself must not wait for it.
  if (st->posthreadStart->GetState() == OS_THREADSTATE_RUNNING && COsThread::GetThreadId() != st->posthreadStart->GetId())
    st->posthreadStart->ThreadWait(kStartWaitMs);
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  if (st->u32StartState != DRV_GUISTART_STARTING && writer->posthread->GetState() != OS_THREADSTATE_RUNNING) {
    OSLOG(OS_LOG_ERROR, "GUI is halted...");
    if (st->blUiVisible && st->pdev) st->pdev->SetDriverEvent(DEV_EVENT_UIBUTTON, "cancel");
    return OS_STS_SUCCESS;
  }
  if (!a_szTask || !a_szTask[0]) {
    OSLOG(OS_LOG_PROGRAM, "Empty command from %s at %d", file, a_iLine);
    return OS_STS_SUCCESS;
  }
  // A cut task would reach the GUI as a broken message, and the GUI takes
  // none longer than a frame.
  const size_t length = strlen(a_szTask);
  if (length >= DRV_GUIFRAME_MAX) {
    OSLOG(OS_LOG_ERROR, "Task too long for the GUI from %s at %d...%zu", file, a_iLine, length);
    return OS_STS_FAIL;
  }
  std::lock_guard<std::mutex> lock(s_mutexMailbox);
  {
    // The writer signals every change of the mailbox; the bound only
    // rechecks a failed start, which nothing signals here.
    std::unique_lock<std::mutex> change(st->mutexMailboxChange);
    while (writer->u32Mailbox.load() != DRV_MAILBOX_EMPTY || !writer->u32Ready.load()) {
      if (writer->u32Mailbox.load() == DRV_MAILBOX_LOST) {
        OSLOG(OS_LOG_ERROR, "Communication lost with GUI...%s at %d", file, a_iLine);
        return OS_STS_FAIL;
      }
      if (st->u32StartState == DRV_GUISTART_FAILED) {
        OSLOG(OS_LOG_ERROR, "Communication lost with GUI. GUI failed to load...%s at %d", file, a_iLine);
        return OS_STS_FAIL;
      }
      st->cvMailboxChange.wait_for(change, std::chrono::milliseconds(kFailedStartRecheckMs));
    }
    // Filled while the empty mailbox is still held: a writer that ends
    // meanwhile marks it lost only after, and a full mailbox over its mark
    // would keep the next sender waiting for a writer that is gone.  The
    // writer reads its buffer only while the mailbox is full, so it grows
    // here for a task longer than it.
    if (!WriterRoom(writer, length + 1)) {
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...%s at %d %zu", file, a_iLine, length);
      return OS_STS_FAIL;
    }
    memcpy(writer->szBuffer, a_szTask, length + 1);
    writer->szSourceFile = file;
    writer->iSourceLine = a_iLine;
    writer->u32Mailbox = DRV_MAILBOX_FULL;
  }
  st->cvMailboxChange.notify_all();
  writer->posthread->SetEvent(1);
  return OS_STS_SUCCESS;
}

void CDrvGuiImpl::MailboxChange(uint32_t a_u32Mailbox, bool a_blReady) {
  DrvGuiState* st = m_pstate;
  {
    std::lock_guard<std::mutex> change(st->mutexMailboxChange);
    st->pdrvtaskmgrWriter->u32Mailbox = a_u32Mailbox;
    st->pdrvtaskmgrWriter->u32Ready = a_blReady ? 1 : 0;
  }
  st->cvMailboxChange.notify_all();
}

bool CDrvGuiImpl::IsGuiRunning() {
  DrvGuiState* st = m_pstate;
  if (st->blNoGui) return false;
  if (st->posthreadStart->GetState() == OS_THREADSTATE_RUNNING) st->posthreadStart->ThreadWait(kStartWaitMs);
  return st->pdrvtaskmgrWriter->posthread->GetState() == OS_THREADSTATE_RUNNING;
}

void* CDrvGuiImpl::DrvGuiDriverToGuiProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvGuiImpl* gui = thread ? static_cast<CDrvGuiImpl*>(thread->GetArg()) : nullptr;
  if (!gui) {
    OSLOG(OS_LOG_ERROR, "drv2g>>> a_pvArg is null...");
    return nullptr;
  }
  gui->DrvGuiDriverToGui(thread);
  // Ends the thread here, so that its state reads ended at once.
  thread->Exit();
  return nullptr;
}

// Frames the mailbox's task and writes it whole; false when the channel is
// gone.
bool CDrvGuiImpl::WriterSend(CDrvTaskMgr* a_pwriter, long long* a_pi64Id) {
  DrvGuiFrameFill(a_pwriter->szBuffer, ++*a_pi64Id);
  const unsigned long length = (unsigned long)strlen(a_pwriter->szBuffer);
  OSLOGDBG(OS_LOG_INFO, "drv2g>>> Request sent from %s at %d", a_pwriter->szSourceFile, a_pwriter->iSourceLine);
  OSLOGDBG(OS_LOG_INFO, "<DRV2GUI>%s</DRV2GUI>", a_pwriter->szBuffer);
  unsigned long written = 0;
  const EOSSTS sts = a_pwriter->possocket->WriteString(a_pwriter->szBuffer, &written, true);
  if (sts != OS_STS_SUCCESS || written < length) {
    OSLOG(OS_LOG_ERROR, "drv2g>>> lost communication with the GUI...%d", (int)sts);
    return false;
  }
  a_pwriter->szBuffer[0] = 0;
  WriterRoomBack(a_pwriter);
  MailboxChange(DRV_MAILBOX_EMPTY, true);
  return true;
}

void CDrvGuiImpl::DrvGuiDriverToGui(COsThread* a_posthread) {
  DrvGuiState* st = m_pstate;
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  writer->u64BufferSize = DRV_TASKMGR_BUFFER;
  OsMemFree(writer->szBuffer);
  writer->szBuffer = static_cast<char*>(OsMemAlloc(DRV_TASKMGR_BUFFER));
  if (!writer->szBuffer) {
    OSLOG(OS_LOG_ERROR, "drv2g>>> OsMemAlloc failed...");
    MailboxChange(DRV_MAILBOX_LOST, true);
    return;
  }
  MailboxChange(DRV_MAILBOX_EMPTY, false);
  // The start wakes us once the GUI has connected; nothing is written before.
  const long long deadline = OsTimeMonotonicMs() + kGoWaitMs;
  while (!writer->blGo && a_posthread->GetCommand() == OS_THREADCMD_NONE && OsTimeMonotonicMs() < deadline)
    a_posthread->WaitForEvent(1000, __FILE__, __LINE__);
  if (!writer->blGo) {
    OSLOG(OS_LOG_ERROR, "drv2g>>> WaitForEvent timeout in DrvGuiDriverToGuiProc...");
    OSLOG(OS_LOG_ERROR, "drv2g>>> try restarting your application...");
  } else {
    OSLOGDBG(OS_LOG_INFO, "drv2g>>> SetEvent received for DrvGuiDriverToGuiProc...");
    MailboxChange(DRV_MAILBOX_EMPTY, true);
    long long id = 0;
    int countdown = 0;
    for (;;) {
      EOSSTS wait = OS_STS_SUCCESS;
      if (writer->u32Mailbox.load() == DRV_MAILBOX_EMPTY)
        wait = a_posthread->WaitForEvent(DrvGuiIdleInterval(st->blScanning, st->pdatabase, &countdown), __FILE__,
                                         __LINE__);
      if (a_posthread->GetCommand() != OS_THREADCMD_NONE) {
        OSLOGDBG(OS_LOG_INFO, "drv2g>>> stop command received...");
        break;
      }
      if (reader->posthread->GetCommand() != OS_THREADCMD_NONE) {
        OSLOGDBG(OS_LOG_INFO, "drv2g>>> DrvGuiGuiToDriver is gone, so we're going to leave too...");
        break;
      }
      if (wait == OS_STS_TIMEOUT) {
        // The countdown shown is the seconds left: a wait that a queued task
        // cut short is no second.
        const bool scanning = st->blScanning;
        const bool written = WriterHealthCheck(writer, &id, &countdown);
        if (scanning) --countdown;
        if (!written) break;
        continue;
      }
      if (wait != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "drv2g>>> error during WaitForEvent...");
        break;
      }
      if (writer->u32Mailbox.load() != DRV_MAILBOX_FULL) continue;
      if (!writer->szBuffer[0]) {
        OSLOG(OS_LOG_ERROR, "drv2g>>> empty data...%s at %d", writer->szSourceFile, writer->iSourceLine);
        MailboxChange(DRV_MAILBOX_EMPTY, true);
        if (!WriterHealthCheck(writer, &id, &countdown)) break;
        continue;
      }
      if (!WriterSend(writer, &id)) break;
    }
  }
  OSLOGDBG(OS_LOG_INFO, "drv2g>>> exiting from twain commands gui thread...");
  MailboxChange(DRV_MAILBOX_LOST, writer->u32Ready != 0);
  writer->possocket->Close(false);
  a_posthread->SetUserStatus(0);
}
