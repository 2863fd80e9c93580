// The assistant's channels: the one-slot mailbox every sender queues its
// task in, the "Drv2Assisstant" writer that frames it and sends health
// checks while idle, the "Assistant2Drv" reader that cuts the byte stream
// into tasks for the ring, and the "DriverAssistantDispatcher" that runs
// each task's handlers through the callback template.
#include <chrono>
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "drv/drv_cdrvchannelpair.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguihealth.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const int kStartWaitMs = 5000;
const long long kGoWaitMs = 60000;
const int kIdleMs = 7000;
const int kIdleDiagnosticsMs = 1000;
const unsigned long kThreadStopMs = 70000;
const EOSTHREADCMD kThreadCmdQuiet = static_cast<EOSTHREADCMD>(5);
const int kRingWaitMs = 1000;
const unsigned long kHealthCheckSize = 2048;
const int kIdSize = 1024;

// The assistant's mailbox lock, apart from the GUI's.
std::mutex s_mutexMailbox;

bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

int CDrvAssistantImpl::SendToDrvAssistant(const char* a_szText, const char* a_szFile, int a_iLine) {
  if (m_blNotRunning) return DRVASSISTANT_SEND_DONE;
  const char* file = a_szFile ? a_szFile : "";
  // The start sends interfaceopen itself: it must not wait for itself.
  if (!m_blInterfaceOpened && COsThread::GetThreadId() != m_posthreadStart->GetId())
    m_posthreadStart->ThreadWait(kStartWaitMs);
  CDrvTaskMgr* writer = m_pdrvtaskmgrWriter;
  if (m_u32LoadState != DRVASSISTANT_LOAD_STARTING && writer->posthread->GetState() != OS_THREADSTATE_RUNNING) {
    OSLOG(OS_LOG_ERROR, "Driver Assistant is halted...");
    return DRVASSISTANT_SEND_REFUSED;
  }
  if (!a_szText || !a_szText[0]) {
    OSLOG(OS_LOG_PROGRAM, "Empty command from %s at %d", file, a_iLine);
    return DRVASSISTANT_SEND_DONE;
  }
  // A cut task would reach the assistant as a broken message.
  if (strlen(a_szText) >= DRV_TASKMGR_BUFFER) {
    OSLOG(OS_LOG_ERROR, "Task too long for the Driver Assistant from %s at %d...%zu", file, a_iLine,
          strlen(a_szText));
    return DRVASSISTANT_SEND_REFUSED;
  }
  // Senders queue on the mailbox lock in the order they come; the one at
  // the front waits for the writer to empty the slot, looking at the load
  // state at least every 10 ms.
  std::lock_guard<std::mutex> lock(s_mutexMailbox);
  while (writer->u32Mailbox.load() != DRV_MAILBOX_EMPTY || !writer->u32Ready.load()) {
    if (writer->u32Mailbox.load() == DRV_MAILBOX_LOST) {
      OSLOG(OS_LOG_ERROR, "Communication lost with Driver Assistant...%s at %d", file, a_iLine);
      return DRVASSISTANT_SEND_REFUSED;
    }
    {
      std::unique_lock<std::mutex> state(m_mutexMailboxState);
      m_cvMailbox.wait_for(state, std::chrono::milliseconds(10), [writer] {
        return writer->u32Mailbox.load() != DRV_MAILBOX_FULL && writer->u32Ready.load();
      });
    }
    if (m_u32LoadState == DRVASSISTANT_LOAD_FAILED) {
      OSLOG(OS_LOG_ERROR, "Communication lost with Driver Assistant. Driver Assistant failed to load...%s at %d", file,
            a_iLine);
      return DRVASSISTANT_SEND_REFUSED;
    }
  }
  {
    // Filled only while the mailbox is still empty: a writer that ended
    // meanwhile has marked it lost, and a full mailbox over its mark would
    // keep the next sender waiting for a writer that is gone.
    std::lock_guard<std::mutex> state(m_mutexMailboxState);
    if (writer->u32Mailbox.load() == DRV_MAILBOX_LOST) {
      OSLOG(OS_LOG_ERROR, "Communication lost with Driver Assistant...%s at %d", file, a_iLine);
      return DRVASSISTANT_SEND_REFUSED;
    }
    memcpy(writer->szBuffer, a_szText, strlen(a_szText) + 1);
    writer->szSourceFile = file;
    writer->iSourceLine = a_iLine;
    writer->u32Mailbox = DRV_MAILBOX_FULL;
  }
  writer->posthread->SetEvent(1);
  return DRVASSISTANT_SEND_DONE;
}

void* CDrvAssistantImpl::DrvAssistantDriverToAssistantProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvAssistantImpl* body = thread ? static_cast<CDrvAssistantImpl*>(thread->GetArg()) : nullptr;
  if (!body) {
    OSLOG(OS_LOG_ERROR, "drv2assistant>>> a_pvArg is null...");
    return nullptr;
  }
  body->DriverToAssistant(thread);
  thread->Exit();
  return nullptr;
}

// Frames the mailbox's task and writes it whole; false when the channel is
// gone.
bool CDrvAssistantImpl::WriterSend(CDrvTaskMgr* a_pwriter, long long* a_pi64Id) {
  DrvGuiFrameFill(a_pwriter->szBuffer, ++*a_pi64Id);
  const unsigned long length = (unsigned long)strlen(a_pwriter->szBuffer);
  OSLOGDBG(OS_LOG_INFO, "drv2assistant>>> Request sent from %s at %d", a_pwriter->szSourceFile, a_pwriter->iSourceLine);
  OSLOGDBG(OS_LOG_INFO, "<DRV2ASSISTANT>%s</DRV2ASSISTANT>", a_pwriter->szBuffer);
  unsigned long written = 0;
  const EOSSTS sts = a_pwriter->possocket->WriteString(a_pwriter->szBuffer, &written, true);
  if (sts != OS_STS_SUCCESS || written < length) {
    OSLOG(OS_LOG_ERROR, "drv2assistant>>> lost communication with the Driver Assistant...%d", (int)sts);
    return false;
  }
  a_pwriter->szBuffer[0] = 0;
  MailboxChanged(DRV_MAILBOX_EMPTY);
  return true;
}

bool CDrvAssistantImpl::IsChannelLost() const {
  return m_pdrvtaskmgrWriter && m_pdrvtaskmgrWriter->u32Mailbox.load() == DRV_MAILBOX_LOST;
}

void CDrvAssistantImpl::MailboxChanged(uint32_t a_u32Mailbox) {
  {
    std::lock_guard<std::mutex> state(m_mutexMailboxState);
    m_pdrvtaskmgrWriter->u32Mailbox = a_u32Mailbox;
  }
  m_cvMailbox.notify_all();
}

// The idle tick: whether the device is online; false when nothing could be
// written.
bool CDrvAssistantImpl::WriterHealthCheck(CDrvTaskMgr* a_pwriter, long long* a_pi64Id) {
  if (m_blHealthCheckSuspended) {
    OSLOGDBG(OS_LOG_INFO, "drv2assistant>>> healthcheck is suspended...");
    return true;
  }
  const bool online = m_pdatabase && m_pdatabase->GetCurrentLongFromId(DB_ID_DEVICEONLINE) == 2;
  char text[kHealthCheckSize];
  COsString::SStrCpy(text, sizeof text, online ? s_szHealthCheckTrue : s_szHealthCheckFalse);
  DrvGuiFrameFill(text, ++*a_pi64Id);
  OSLOGDBG(OS_LOG_INFO, "<DRV2ASSISTANT>%s</DRV2ASSISTANT>", text);
  unsigned long written = 0;
  if (a_pwriter->possocket->WriteString(text, &written, false) != OS_STS_SUCCESS || written == 0) {
    OSLOG(OS_LOG_ERROR, "drv2assistant>>> lost communication with the Driver Assistant...");
    return false;
  }
  return true;
}

void CDrvAssistantImpl::DriverToAssistant(COsThread* a_posthread) {
  CDrvTaskMgr* writer = m_pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = m_pdrvtaskmgrReader;
  writer->u64BufferSize = DRV_TASKMGR_BUFFER;
  OsMemFree(writer->szBuffer);
  writer->szBuffer = static_cast<char*>(OsMemAlloc(DRV_TASKMGR_BUFFER));
  if (!writer->szBuffer) {
    OSLOG(OS_LOG_ERROR, "drv2assistant>>> OsMemAlloc failed...");
    writer->u32Mailbox = DRV_MAILBOX_LOST;
    writer->u32Ready = 1;
    return;
  }
  writer->u32Mailbox = DRV_MAILBOX_EMPTY;
  // The start wakes us once the assistant has connected; nothing is
  // written before.
  const long long deadline = OsTimeMonotonicMs() + kGoWaitMs;
  while (!writer->blGo && !Halted(a_posthread) && OsTimeMonotonicMs() < deadline)
    a_posthread->WaitForEvent(1000, __FILE__, __LINE__);
  if (!writer->blGo) {
    OSLOG(OS_LOG_ERROR, "drv2assistant>>> WaitForEvent timeout in DrvAssistantDriverToAssistantProc...");
    OSLOG(OS_LOG_ERROR, "drv2assistant>>> try restarting your application...");
  } else {
    writer->u32Ready = 1;
    long long id = 0;
    for (;;) {
      EOSSTS wait = OS_STS_SUCCESS;
      if (writer->u32Mailbox.load() == DRV_MAILBOX_EMPTY) {
        const bool diagnostics = m_pdatabase && m_pdatabase->TestDbState(DB_STATE_DIAGNOSTIC);
        wait = a_posthread->WaitForEvent(diagnostics ? kIdleDiagnosticsMs : kIdleMs, __FILE__, __LINE__);
      }
      if (Halted(a_posthread)) break;
      if (Halted(reader->posthread)) {
        OSLOGDBG(OS_LOG_INFO, "drv2assistant>>> DrvAssistantAssistantToDriver is gone, so we're going to leave too...");
        break;
      }
      if (wait == OS_STS_TIMEOUT) {
        if (!WriterHealthCheck(writer, &id)) break;
        continue;
      }
      if (wait != OS_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "drv2assistant>>> error during WaitForEvent...");
        break;
      }
      if (writer->u32Mailbox.load() != DRV_MAILBOX_FULL) continue;
      if (!WriterSend(writer, &id)) break;
    }
  }
  MailboxChanged(DRV_MAILBOX_LOST);
  writer->possocket->Close(false);
  if (!m_blClosing) AssistantGone();
  a_posthread->SetUserStatus(0);
}

void* CDrvAssistantImpl::DrvAssistantAssistantToDriverProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvAssistantImpl* body = thread ? static_cast<CDrvAssistantImpl*>(thread->GetArg()) : nullptr;
  if (!body) {
    OSLOG(OS_LOG_ERROR, "assistant2drv>>> a_pvArg is null...");
    return nullptr;
  }
  body->AssistantToDriver(thread);
  thread->Exit();
  return nullptr;
}

// Every ring document knows the body's handlers.
bool CDrvAssistantImpl::PrepareRing(CDrvTaskMgr* a_preader) {
  for (COsXml* document : a_preader->aposxml) {
    document->SetAtomIncrement(512);
    if (document->DispatchAddObject("this", "CDrvAssistantImpl", this) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...");
      return false;
    }
    if (document->DispatchLoad(s_szDispatch) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "DispatchLoad failed...<%s>", s_szDispatch);
      return false;
    }
  }
  return true;
}

void CDrvAssistantImpl::AssistantToDriver(COsThread* a_posthread) {
  if (!PrepareRing(m_pdrvtaskmgrReader)) return;
  Channels().Read(
      a_posthread,
      [this](const char* a_szTask, size_t a_u64Length, unsigned a_uSlot) {
        return ReaderLoad(a_szTask, a_u64Length, a_uSlot);
      },
      [this] {
        if (g_poslog && g_poslog->GetDsState() > 4) m_pdrvtaskmgrWriter->posthread->Stop(false, kThreadStopMs);
      });
  if (!m_blClosing) AssistantGone();
  a_posthread->SetUserStatus(0);
}

// Every task goes to the dispatcher, parsed into its ring slot.
bool CDrvAssistantImpl::ReaderLoad(const char* a_szTask, size_t a_u64Length, unsigned a_uSlot) {
  CDrvTaskMgr* reader = m_pdrvtaskmgrReader;
  if (reader->aposxml[a_uSlot]->DocumentLoad(a_szTask, (int)a_u64Length) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "assistant2drv>>> DocumentLoad failed...");
    OSLOG(OS_LOG_ERROR, "assistant2drv>>> %.*s", (int)a_u64Length, a_szTask);
    return false;
  }
  reader->aiSlot[a_uSlot].store(DRV_RINGSLOT_LOADED);
  return true;
}

void* CDrvAssistantImpl::DrvAssistantDispatcherProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvAssistantImpl* body = thread ? static_cast<CDrvAssistantImpl*>(thread->GetArg()) : nullptr;
  if (!body) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is null...");
    return nullptr;
  }
  body->Dispatcher(thread);
  thread->Exit();
  return nullptr;
}

void CDrvAssistantImpl::Dispatcher(COsThread* a_posthread) {
  CDrvTaskMgr* reader = m_pdrvtaskmgrReader;
  m_pdrvtaskmgrDispatcher->u32Ready = 1;
  unsigned slot = 0;
  for (;;) {
    if (reader->aiSlot[slot].load() == DRV_RINGSLOT_FREE) {
      const EOSSTS wait = a_posthread->WaitForEvent(kRingWaitMs, __FILE__, __LINE__);
      const EOSTHREADCMD command = a_posthread->GetCommand();
      if (command == OS_THREADCMD_HALT || command == kThreadCmdQuiet) break;
      if (command != OS_THREADCMD_NONE) {
        OSLOG(OS_LOG_ERROR, "Unrecognized eosthreadcmd...%d", (int)command);
        break;
      }
      if (wait != OS_STS_SUCCESS && wait != OS_STS_TIMEOUT) {
        OSLOG(OS_LOG_ERROR, "Error during WaitForEvent...%d", (int)wait);
        break;
      }
      continue;
    }
    COsXml* document = reader->aposxml[slot];
    if (reader->aiSlot[slot].load() == DRV_RINGSLOT_LOADED) {
      // A task the dispatcher cannot read or run is logged and dropped:
      // the next task of the assistant still gets its turn.
      char id[kIdSize] = "";
      document->NodeRewind();
      if (document->NodeGetProperty("id", id, sizeof id) != OS_STS_SUCCESS)
        OSLOG(OS_LOG_ERROR, "GetProperty failed...");
      else if (document->Dispatch(id) != OS_STS_SUCCESS)
        OSLOG(OS_LOG_ERROR, "Dispatch failed...");
    }
    document->DocumentFree();
    reader->aiSlot[slot].store(DRV_RINGSLOT_FREE);
    // The reader may be waiting for this slot.
    reader->posthread->SetEvent(1);
    slot = (slot + 1) % DRV_TASKMGR_DOCUMENTS;
  }
  a_posthread->SetUserStatus(0);
}
