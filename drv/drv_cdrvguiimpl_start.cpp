// The start of a GUI process, on the "GuiStart" thread: the signal event,
// the two driver-side endpoints and their description in VSQ_UISOCKETS,
// the spawn, the three channel threads and the two accepts.
#include <cstdlib>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvchannelpair.h"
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

const int kSpawnFlags = 136;
const unsigned long kUiSocketsSize = 4096;

const DrvChannelNames kNames = {"GUI", "DRV2GUI", "GUI2DRV", "g2drv", "DriverGuiDispatcher", "Drv2Gui", "Gui2Drv"};

const char* Cfg(unsigned int a_u32Tag) { return g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : ""; }

bool StopAsked(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

CDrvChannelPair CDrvGuiImpl::Channels() const {
  return CDrvChannelPair(m_pstate->pdrvtaskmgrWriter, m_pstate->pdrvtaskmgrReader, m_pstate->pdrvtaskmgrDispatcher,
                         kNames);
}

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
  CDrvChannelPair channels = Channels();
  if (channels.OpenEndpoints(st->aeSocketType[0], st->aeSocketType[1], st->szGuiPath, uisockets, sizeof uisockets) !=
      OS_STS_SUCCESS) {
    FailStart(thread);
    return OS_STS_FAIL;
  }
  COsCfg::SetEnv("VSQ_FIRMWARE", Cfg(OS_CFGTAG_FIRMWAREFILENAME));
  char model[DB_MODEL_NAME_SIZE];
  if (!channels.WaitForModel(st->pdatabase, thread, st->blGuiStopping, model, sizeof model) ||
      SpawnGui() != OS_STS_SUCCESS) {
    FailStart(thread);
    return OS_STS_FAIL;
  }
  // Reads and writes fail once the GUI process has died.  Told before the
  // channel threads start, so that no read or write runs while it is set.
  const unsigned long long pid = st->pdrvtaskmgrWriter->posthread->SpawnProcessId();
  st->pdrvtaskmgrWriter->possocket->MonitorChildProcess(pid);
  st->pdrvtaskmgrReader->possocket->MonitorChildProcess(pid);
  CDrvTaskMgr* writer = st->pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = st->pdrvtaskmgrReader;
  const DrvChannelProcs procs = {DrvGuiDispatcherProc, DrvGuiDriverToGuiProc, DrvGuiGuiToDriverProc, this};
  if (channels.Connect(thread, procs, writer->posthread) != OS_STS_SUCCESS) {
    FailStart(thread);
    return OS_STS_FAIL;
  }
  st->u32StartState = DRV_GUISTART_CONNECTED;
  if (st->blGuiStopping || StopAsked(thread) || StopAsked(writer->posthread) ||
      StopAsked(st->pdrvtaskmgrDispatcher->posthread) || StopAsked(reader->posthread)) {
    OSLOGDBG(OS_LOG_INFO, "It looks like we're being asked to shutdown...");
    FailStart(thread);
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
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

void CDrvGuiImpl::FailStart(COsThread*) {
  m_pstate->u32StartState = DRV_GUISTART_FAILED;
  // The event stays for the life of the object: a waiter may still hold it.
  SignalGui();
  Channels().Undo();
}
