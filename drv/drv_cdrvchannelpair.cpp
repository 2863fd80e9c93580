// The driver's side of a UI program's two channels, shared by the GUI and
// the driver assistant.
#include "drv/drv_cdrvchannelpair.h"

#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

// Connects the driver to a UI program over two sockets, one for each direction, and cuts what the
// program sends into whole tasks. OpenEndpoints comes first, then Connect once the program can
// reach the endpoints; Read is the body of the reader thread, and Undo clears up a start that
// failed. The threads meet through flags in the shared task records: Connect sets blGo after an
// accept, and the channel threads answer through u32Ready and blListening. OpenEndpoints resets
// these flags, so it must run before each Connect.
const unsigned long kThreadStopMs = 70000;
const unsigned long kAcceptMs = 60000;
const long kModelWaitMs = 60000;
const long kModelWaitFlushingMs = 600000;
const long long kGoWaitMs = 60000;
// A read clears what it may fill: a piece at a time, not the whole free
// space, keeps that cost to the size of what arrives.
const unsigned long long kReadPiece = 65536;
const unsigned long kReadForever = 0xFFFFFFFFUL;
// The read result after which the reader simply tries again, passing its halt test on the way;
// other failures end the channel.
const EOSSTS kNothingYet = static_cast<EOSSTS>(12);

const char* Cfg(unsigned int a_u32Tag) {
  const char* text = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : "";
  return text ? text : "";
}

// A port left empty lets the system choose, as "0" does.
const char* Port(unsigned int a_u32Tag) { return Cfg(a_u32Tag)[0] ? Cfg(a_u32Tag) : "0"; }

// Any command other than none counts as a request to halt.
bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

// The names are copied as pointers, so the strings behind them must outlive this object, as must
// the three records.
CDrvChannelPair::CDrvChannelPair(CDrvTaskMgr* a_pwriter, CDrvTaskMgr* a_preader, CDrvTaskMgr* a_pdispatcher,
                                 const DrvChannelNames& a_names)
    : m_pwriter(a_pwriter), m_preader(a_preader), m_pdispatcher(a_pdispatcher), m_names(a_names) {}

// A failure return does not close what was already created; Undo or the next OpenEndpoints does
// that.
EOSSTS CDrvChannelPair::OpenEndpoints(EOSSOCKETTYPE a_eWriter, EOSSOCKETTYPE a_eReader, const char* a_szPath,
                                      char* a_szUiSockets, unsigned long a_u32Size) {
  // A program started again after a stop gets fresh endpoints.
  m_pwriter->possocket->Close(false);
  m_preader->possocket->Close(false);
  if (m_pwriter->possocket->Create(nullptr, Port(OS_CFGTAG_FORCE_PORTTWAIN), a_eWriter, m_names.szWriter) !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to create %s socket...", m_names.szWriter);
    return OS_STS_FAIL;
  }
  if (m_preader->possocket->Create(nullptr, Port(OS_CFGTAG_FORCE_PORTGUI), a_eReader, m_names.szReader) !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to create %s socket...", m_names.szReader);
    return OS_STS_FAIL;
  }
  // Left over from an earlier run, blGo would release the reader before its accept, and u32Ready
  // would end a wait in Connect before the new thread had reported.
  for (CDrvTaskMgr* mgr : {m_pwriter, m_preader, m_pdispatcher}) {
    mgr->u32Ready = 0;
    mgr->blGo = false;
  }
  m_preader->blListening = false;
  if (m_pwriter->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to listen on %s socket...", m_names.szWriter);
    return OS_STS_FAIL;
  }
  if (m_preader->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to listen on %s socket...", m_names.szReader);
    return OS_STS_FAIL;
  }
  // Comes after both Listen calls, so a program that is handed the description finds both
  // endpoints already listening.
  if (!DrvTaskMgrPublishChannels(m_pwriter, m_preader, a_szUiSockets, a_u32Size)) return OS_STS_BUFFER_TOO_SMALL;
  OSLOGDBG(OS_LOG_INFO, "Spawning <%s>...", a_szPath);
  OSLOGDBG(OS_LOG_INFO, "VSQ_UISOCKETS: %s...", a_szUiSockets);
  return OS_STS_SUCCESS;
}

// The device's session begin stores the name on a thread of its own: each
// look is a copy taken under the database's lock, and the caller gets the
// copy that ended the wait.
bool CDrvChannelPair::WaitForModel(CDatabase* a_pdatabase, COsThread* a_pstart, const std::atomic<bool>& a_blStopping,
                                   char* a_szModel, size_t a_u64Size) {
  // The wait is ten times longer, 600 seconds instead of 60, while the log is flushing.
  const long limit = g_poslog && g_poslog->IsFlushing() ? kModelWaitFlushingMs : kModelWaitMs;
  // Each call overwrites the caller's buffer, and a successful look-up with an empty name still
  // counts as unknown.
  auto known = [&]() {
    return a_pdatabase && a_pdatabase->GetModelName(DB_FIRMWARE_ADF, a_szModel, a_u64Size) == DB_STS_SUCCESS &&
           a_szModel[0];
  };
  a_szModel[0] = 0;
  bool found = known();
  // The first look was made before the loop, so a known name costs no sleep. At the 60000 limit
  // there are up to 600 more looks, 100 ms apart; the time spent in the look-ups is not counted.
  for (long waited = 0; waited < limit && !found && !a_blStopping && !Halted(a_pstart); waited += 100) {
    COsTime::Sleep(100);
    found = known();
  }
  OSLOGDBG(OS_LOG_INFO, "model wait completed...");
  // A name that arrives together with a stop is not accepted, so no program is started for a
  // session that is ending.
  if (found && !a_blStopping && !Halted(a_pstart)) return true;
  OSLOG(OS_LOG_ERROR, "%s was stopped before starting...%d %d", m_names.szProgram, (int)a_blStopping.load(),
        (int)a_pstart->GetCommand());
  return false;
}

EOSSTS CDrvChannelPair::Connect(COsThread* a_pstart, const DrvChannelProcs& a_procs, COsThread* a_pacceptCancel) {
  // A failed start skips the threads after it but leaves those before it running, so the caller
  // needs Undo after any failure here.
  if (m_pdispatcher->posthread->Start(m_names.szDispatcherThread, a_procs.pfnDispatcher, a_procs.pvArg) !=
          OS_STS_SUCCESS ||
      m_pwriter->posthread->Start(m_names.szWriterThread, a_procs.pfnWriter, a_procs.pvArg) != OS_STS_SUCCESS ||
      m_preader->posthread->Start(m_names.szReaderThread, a_procs.pfnReader, a_procs.pvArg) != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  EOSSTS sts = m_pwriter->possocket->Accept(kAcceptMs, a_pacceptCancel, nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept failed on %s...%d", m_names.szWriter, (int)sts);
    return OS_STS_FAIL;
  }
  // The flag goes up before the event, so a thread woken by the event finds it set; the other way
  // round it could wake, see no permission and wait again.
  m_pwriter->blGo = true;
  m_pwriter->posthread->SetEvent(1);
  if (!WaitReady(m_pwriter, a_pstart) || !WaitReady(m_pdispatcher, a_pstart)) return OS_STS_FAIL;
  // The accept ends the listening: the reader must have listened first.
  if (!WaitFor(m_preader, a_pstart, [this] { return m_preader->blListening.load(); })) return OS_STS_FAIL;
  sts = m_preader->possocket->Accept(kAcceptMs, a_pacceptCancel, nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept failed on %s...%d", m_names.szReader, (int)sts);
    return OS_STS_FAIL;
  }
  m_preader->blGo = true;
  m_preader->posthread->SetEvent(1);
  return WaitReady(m_preader, a_pstart) ? OS_STS_SUCCESS : OS_STS_FAIL;
}

bool CDrvChannelPair::WaitReady(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_pstart) {
  return WaitFor(a_pdrvtaskmgr, a_pstart, [a_pdrvtaskmgr] { return a_pdrvtaskmgr->u32Ready.load() != 0; });
}

// Until the channel thread has reported (a_reported), the start is asked
// to halt, or the channel thread has ended without its report.
bool CDrvChannelPair::WaitFor(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_pstart, const std::function<bool()>& a_reported) {
  const bool over = a_pdrvtaskmgr->posthread->AwaitReported([&] { return a_reported() || Halted(a_pstart); });
  // Asked again because the wait also ends on a halt. A report that came in along with the halt
  // still counts as success.
  if (over && a_reported()) return true;
  OSLOG(OS_LOG_ERROR, "We're being asked to die...");
  return false;
}

void CDrvChannelPair::Undo() {
  // Cancelling first lets threads blocked on a socket return, so the stops below need not use up
  // their 70 seconds each. The endpoints are closed last because the threads use them until they
  // have stopped.
  m_pwriter->possocket->CancelSelect();
  m_preader->possocket->CancelSelect();
  for (CDrvTaskMgr* mgr : {m_pwriter, m_preader, m_pdispatcher}) mgr->posthread->Stop(false, kThreadStopMs);
  m_pwriter->possocket->Close(false);
  m_preader->possocket->Close(false);
}

void CDrvChannelPair::Read(COsThread* a_posthread, const std::function<bool(const char*, size_t, unsigned)>& a_take,
                           const std::function<void()>& a_lost) {
  CDrvTaskMgr* reader = m_preader;
  const char* tag = m_names.szReaderTag;
  // The buffer stays in the record when a run ends, so the one from an earlier run is released
  // here.
  OsMemFree(reader->szBuffer);
  reader->u64BufferSize = DRV_TASKMGR_BUFFER;
  reader->szBuffer = static_cast<char*>(OsMemAlloc(DRV_TASKMGR_BUFFER));
  bool run = reader->szBuffer != nullptr;
  if (!run) OSLOG(OS_LOG_ERROR, "%s>>> OsMemAlloc failed...", tag);
  if (run && reader->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s>>> listen failed on %s...", tag, m_names.szProgram);
    run = false;
  }
  // Tells Connect that it may accept on this endpoint. After a failed allocation or listen it
  // stays false, and Connect gives up when this thread ends.
  reader->blListening = run;
  if (run) {
    const long long deadline = OsTimeMonotonicMs() + kGoWaitMs;
    // Wakes on the event or about once a second, and tests the flag again each time, so neither a
    // stray wake-up nor a missed event decides the matter.
    while (!reader->blGo && !Halted(a_posthread) && OsTimeMonotonicMs() < deadline)
      a_posthread->WaitForEvent(1000, __FILE__, __LINE__);
    OSLOGDBG(OS_LOG_INFO, "%s>>> SetEvent received...", tag);
  }
  // Set even when run is false: it says that the reader is past its waits, not that the channel
  // works.
  reader->u32Ready = 1;
  size_t held = 0;
  unsigned slot = 0;
  while (run) {
    if (Halted(a_posthread) || !reader->WaitSlotFree(slot, a_posthread, 2000)) {
      OSLOGDBG(OS_LOG_INFO, "%s>>> stop command received...", tag);
      break;
    }
    if (!reader->MakeRoom(held, tag)) break;
    unsigned long count = 0;
    // One byte is kept back for the terminator written after the read. With a 100000-byte buffer
    // and 40000 held, 59999 may be read; with 200000 the piece limit of 65536 applies. MakeRoom
    // must leave more than held bytes, or the subtraction would wrap.
    const unsigned long long room = reader->u64BufferSize - held - 1;
    const EOSSTS sts = reader->possocket->ReadString(reader->szBuffer + held,
                                                     (unsigned long)(room < kReadPiece ? room : kReadPiece), &count,
                                                     kReadForever, 0);
    if (sts == kNothingYet) continue;
    if (sts != OS_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "%s>>> error reading %s socket (we're probably shutting down)...%d", tag,
               m_names.szProgram, (int)sts);
      // Called for a failed read alone; a halt, a lack of room or a broken message ends the loop
      // without it.
      a_lost();
      break;
    }
    held += count;
    reader->szBuffer[held] = 0;
    run = TakeMessages(a_posthread, &held, &slot, a_take);
  }
  reader->possocket->Close(false);
}

// Takes every whole task from the front of the buffer; false when the
// reader is to end.
bool CDrvChannelPair::TakeMessages(COsThread* a_posthread, size_t* a_pu64Held, unsigned* a_puSlot,
                                   const std::function<bool(const char*, size_t, unsigned)>& a_take) {
  CDrvTaskMgr* reader = m_preader;
  char* buffer = reader->szBuffer;
  while (*a_pu64Held > 0) {
    // Tested for each task, since one read may bring several and each takes the next slot of the
    // ring.
    if (!reader->WaitSlotFree(*a_puSlot, a_posthread, 100)) return false;
    size_t length = 0;
    const EDRVGUIFRAME frame = DrvGuiFrameFind(buffer, *a_pu64Held, &length);
    // The incomplete task stays at the front of the buffer, and the next read appends the rest to
    // it.
    if (frame == DRV_GUIFRAME_PARTIAL) return true;
    if (frame == DRV_GUIFRAME_BROKEN) {
      OSLOG(OS_LOG_ERROR, "%s>>> broken message from the %s...%.*s", m_names.szReaderTag, m_names.szProgram,
            (int)(*a_pu64Held < 255 ? *a_pu64Held : 255), buffer);
      return false;
    }
    OSLOGDBG(OS_LOG_INFO, "<%s>%.*s</%s>", m_names.szReader, (int)length, buffer, m_names.szReader);
    if (!a_take(buffer, length, *a_puSlot)) return false;
    // Woken after a_take has had the slot, so the dispatcher does not look before the task is
    // there.
    m_pdispatcher->posthread->SetEvent(1);
    // The ranges may overlap, hence memmove. With 300 bytes held and a task of 120, the last 180
    // move to the front, held becomes 180 and the terminator goes to index 180.
    memmove(buffer, buffer + length, *a_pu64Held - length);
    *a_pu64Held -= length;
    buffer[*a_pu64Held] = 0;
    *a_puSlot = (*a_puSlot + 1) % DRV_TASKMGR_DOCUMENTS;
  }
  return true;
}
