// The start of a GUI process, on the "GuiStart" thread: the signal event,
// the two driver-side endpoints and their description in VSQ_UISOCKETS,
// the spawn, the three channel threads and the two accepts.
#include <cstdlib>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const unsigned long kThreadStopMs = 70000;
const unsigned long kAcceptMs = 60000;
const long kModelWaitMs = 60000;
const long kModelWaitFlushingMs = 600000;
const int kSpawnFlags = 136;
const unsigned long kUiSocketsSize = 4096;

const char* Cfg(unsigned int a_u32Tag) { return g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : ""; }

// A port left empty lets the system choose, as "0" does.
const char* Port(unsigned int a_u32Tag) { return Cfg(a_u32Tag)[0] ? Cfg(a_u32Tag) : "0"; }

bool StopAsked(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

void* CDrvGuiImpl::GuiActionStartProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvGuiImpl* gui = thread ? static_cast<CDrvGuiImpl*>(thread->GetArg()) : nullptr;
  if (!gui) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is null...");
    return nullptr;
  }
  gui->GuiActionStart();
  thread->SetUserStatus(0);
  thread->Exit();
  return nullptr;
}

EOSSTS CDrvGuiImpl::GuiActionStart() {
  DrvGuiState* st = m_pstate;
  COsThread* thread = st->posthreadStart;
  if (!st->possyncGui.load()) {
    // Only this process waits on the event: it needs no name that other
    // processes could open.
    COsSync* event = OsMemNew(COsSync);
    if (!event || event->EventCreate(nullptr, nullptr, false) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
      OsMemDelete(event);
      FailStart(thread);
      return OS_STS_FAIL;
    }
    st->possyncGui = event;
  } else {
    st->possyncGui.load()->EventReset();
  }
  COsCfg::SetEnv("VSQ_UIRESOURCEFILE", Cfg(OS_CFGTAG_DRIVERPATH));
  if (strtol(Cfg(OS_CFGTAG_UITIMEOUT), nullptr, 0) != 0) {
    OSLOGDBG(OS_LOG_INFO, "UI_TIMEOUT is turned on...");
    COsCfg::SetEnv("UI_TIMEOUT", Cfg(OS_CFGTAG_UITIMEOUT));
  }
  OSLOGDBG(OS_LOG_DEVICE, "### GUI is <%s>", st->szGuiPath);

  char uisockets[kUiSocketsSize];
  if (StartEndpoints(uisockets, sizeof uisockets) != OS_STS_SUCCESS || !WaitForModel(thread) ||
      SpawnGui() != OS_STS_SUCCESS) {
    FailStart(thread);
    return OS_STS_FAIL;
  }
  // Reads and writes fail once the GUI process has died.  Told before the
  // channel threads start, so that no read or write runs while it is set.
  const unsigned long long pid = st->pdrvtaskmgrWriter->posthread->SpawnProcessId();
  st->pdrvtaskmgrWriter->possocket->MonitorChildProcess(pid);
  st->pdrvtaskmgrReader->possocket->MonitorChildProcess(pid);
  if (ConnectChannels(thread) != OS_STS_SUCCESS) {
    FailStart(thread);
    return OS_STS_FAIL;
  }
  st->u32StartState = DRV_GUISTART_CONNECTED;
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  if (st->blGuiStopping || StopAsked(thread) || StopAsked(writer->posthread) ||
      StopAsked(st->pdrvtaskmgrDispatcher->posthread) || StopAsked(reader->posthread)) {
    OSLOGDBG(OS_LOG_INFO, "It looks like we're being asked to shutdown...");
    FailStart(thread);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::StartEndpoints(char* a_szUiSockets, unsigned long a_u32Size) {
  DrvGuiState* st = m_pstate;
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  // A GUI started again after a stop gets fresh endpoints.
  writer->possocket->Close(false);
  reader->possocket->Close(false);
  if (writer->possocket->Create(nullptr, Port(OS_CFGTAG_FORCE_PORTTWAIN), st->aeSocketType[0], "DRV2GUI") !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to create DRV2GUI socket...");
    return OS_STS_FAIL;
  }
  if (reader->possocket->Create(nullptr, Port(OS_CFGTAG_FORCE_PORTGUI), st->aeSocketType[1], "GUI2DRV") !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to create GUI2DRV socket...");
    return OS_STS_FAIL;
  }
  for (CDrvTaskMgr* mgr : {writer, reader, st->pdrvtaskmgrDispatcher}) {
    mgr->u32Ready = 0;
    mgr->blGo = false;
  }
  st->blReaderListened = false;
  if (writer->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to listen on DRV2GUI socket...");
    return OS_STS_FAIL;
  }
  if (reader->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to listen on GUI2DRV socket...");
    return OS_STS_FAIL;
  }
  char address[2][64] = {}, port[2][2048] = {};
  writer->possocket->GetAddress(address[0], sizeof address[0], port[0], sizeof port[0]);
  reader->possocket->GetAddress(address[1], sizeof address[1], port[1], sizeof port[1]);
  const int n = COsString::SStrPrintf(
      a_szUiSockets, a_u32Size,
      "<uisockets>\n"
      "\t<drv2gui>\n\t\t<address><![CDATA[%s]]></address>\n\t\t<port><![CDATA[%s]]></port>\n\t</drv2gui>\n"
      "\t<gui2drv>\n\t\t<address><![CDATA[%s]]></address>\n\t\t<port><![CDATA[%s]]></port>\n\t</gui2drv>\n"
      "</uisockets>",
      address[0], port[0], address[1], port[1]);
  if (n < 0) return OS_STS_BUFFER_TOO_SMALL;
  OSLOGDBG(OS_LOG_INFO, "Spawning <%s>...", st->szGuiPath);
  OSLOGDBG(OS_LOG_INFO, "VSQ_UISOCKETS: %s...", a_szUiSockets);
  COsCfg::SetEnv("VSQ_UISOCKETS", a_szUiSockets);
  COsCfg::SetEnvUtf8ToUnicode("VSQ_UISOCKETSUNICODE", a_szUiSockets);
  COsCfg::SetEnv("VSQ_FIRMWARE", Cfg(OS_CFGTAG_FIRMWAREFILENAME));
  return OS_STS_SUCCESS;
}

// The GUI shows the model: it starts once the database knows it.
bool CDrvGuiImpl::WaitForModel(COsThread* a_posthread) {
  DrvGuiState* st = m_pstate;
  const long limit = g_poslog && g_poslog->IsFlushing() ? kModelWaitFlushingMs : kModelWaitMs;
  auto known = [st]() {
    const char* model = st->pdatabase ? st->pdatabase->GetModelName(DB_FIRMWARE_ADF) : "";
    return model && model[0];
  };
  for (long waited = 0; waited < limit && !known() && !st->blGuiStopping && !StopAsked(a_posthread); waited += 100)
    COsTime::Sleep(100);
  OSLOGDBG(OS_LOG_INFO, "model wait completed...");
  if (known() && !st->blGuiStopping && !StopAsked(a_posthread)) return true;
  OSLOG(OS_LOG_ERROR, "GUI was stopped before starting...%d %d", (int)st->blGuiStopping.load(),
        (int)a_posthread->GetCommand());
  return false;
}

EOSSTS CDrvGuiImpl::SpawnGui() {
  DrvGuiState* st = m_pstate;
  COsThread* writer = st->pdrvtaskmgrWriter->posthread;
  // A GUI of an earlier start that is still around is ended first.
  writer->SpawnStop(5000);
  const bool newLayout = st->pdatabase && st->pdatabase->ConfigExists("uinewlayout", DB_CONFIG_TARGET_SCANNER);
  const EOSSTS sts = newLayout ? writer->Spawn(kSpawnFlags, st->szGuiPath, st->szGuiPath, "-newlayout", nullptr)
                               : writer->Spawn(kSpawnFlags, st->szGuiPath, st->szGuiPath, nullptr);
  if (sts != OS_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Failed to launch the GUI...<%s>", st->szGuiPath);
  return sts;
}

EOSSTS CDrvGuiImpl::ConnectChannels(COsThread* a_posthread) {
  DrvGuiState* st = m_pstate;
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  CDrvTaskMgr* dispatcher = st->pdrvtaskmgrDispatcher;
  if (dispatcher->posthread->Start("DriverGuiDispatcher", DrvGuiDispatcherProc, this) != OS_STS_SUCCESS ||
      writer->posthread->Start("Drv2Gui", DrvGuiDriverToGuiProc, this) != OS_STS_SUCCESS ||
      reader->posthread->Start("Gui2Drv", DrvGuiGuiToDriverProc, this) != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  EOSSTS sts = writer->possocket->Accept(kAcceptMs, writer->posthread, nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept failed on DRV2GUI...%d", (int)sts);
    return OS_STS_FAIL;
  }
  writer->blGo = true;
  writer->posthread->SetEvent(1);
  if (!WaitReady(writer, a_posthread) || !WaitReady(dispatcher, a_posthread)) return OS_STS_FAIL;
  while (!st->blReaderListened) {
    if (StopAsked(a_posthread) || reader->posthread->GetState() != OS_THREADSTATE_RUNNING) {
      OSLOG(OS_LOG_ERROR, "We're being asked to die...");
      return OS_STS_FAIL;
    }
    COsTime::Sleep(1);
  }
  sts = reader->possocket->Accept(kAcceptMs, writer->posthread, nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept failed on GUI2DRV...%d", (int)sts);
    return OS_STS_FAIL;
  }
  reader->blGo = true;
  reader->posthread->SetEvent(1);
  return WaitReady(reader, a_posthread) ? OS_STS_SUCCESS : OS_STS_FAIL;
}

bool CDrvGuiImpl::WaitReady(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_posthread) {
  while (!a_pdrvtaskmgr->u32Ready) {
    if (StopAsked(a_posthread)) {
      OSLOG(OS_LOG_ERROR, "We're being asked to die...");
      return false;
    }
    COsTime::Sleep(1);
  }
  return true;
}

void CDrvGuiImpl::FailStart(COsThread*) {
  DrvGuiState* st = m_pstate;
  st->u32StartState = DRV_GUISTART_FAILED;
  // The event stays for the life of the object: a waiter may still hold it.
  SignalGui();
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  writer->possocket->CancelSelect();
  reader->possocket->CancelSelect();
  for (CDrvTaskMgr* mgr : {writer, reader, st->pdrvtaskmgrDispatcher}) mgr->posthread->Stop(false, kThreadStopMs);
  writer->possocket->Close(false);
  reader->possocket->Close(false);
}
