// The start of the assistant process on the "DrvAssistantStart" thread:
// the ready event, the two driver-side endpoints and their description in
// VSQ_UISOCKETS, the wait for the model, the spawn, the three channel
// threads and the two accepts; and the close at scan end.
#include "db/db_cdatabase.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "drv/drv_cdrvchannelpair.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const unsigned long kThreadStopMs = 70000;
const int kSpawnFlags = 136;
const unsigned long kUiSocketsSize = 4096;
const int kCloseWaitMs = 3000;
const int kStartingPauseMs = 5000;

const char kInterfaceOpen[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n\t<interfaceopen>\n"
    "\t\t<reportinquiry>\n\t\t\t<supported>\n\t\t\t\t<id>interactivemultifeed</id>\n\t\t\t</supported>\n"
    "\t\t</reportinquiry>\n\t</interfaceopen>\n</task>";
const char kInterfaceClose[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n\t<interfaceclose>\n"
    "\t</interfaceclose>\n</task>";

const char* Cfg(unsigned int a_u32Tag) {
  const char* text = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, a_u32Tag) : "";
  return text ? text : "";
}

const DrvChannelNames kNames = {"Driver Assistant",          "DRV2ASSISTANT",  "ASSISTANT2DRV", "assistant2drv",
                                 "DriverAssistantDispatcher", "Drv2Assisstant", "Assistant2Drv"};

bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

CDrvChannelPair CDrvAssistantImpl::Channels() const {
  return CDrvChannelPair(m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader, m_pdrvtaskmgrDispatcher, kNames);
}

void* CDrvAssistantImpl::DrvAssistantActionStartProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvAssistantImpl* body = thread ? static_cast<CDrvAssistantImpl*>(thread->GetArg()) : nullptr;
  if (!body) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is null...");
    return nullptr;
  }
  body->DrvAssistantActionStart();
  thread->SetUserStatus(0);
  thread->Exit();
  return nullptr;
}

// Starts the "DrvAssistantStart" thread; 1 when it cannot start.
EOSSTS CDrvAssistantImpl::StartThread() {
  m_posthreadStart->Stop(false, kThreadStopMs);
  if (m_posthreadStart->Start("DrvAssistantStart", DrvAssistantActionStartProc, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to Start Loading the Driver Assistant!");
    m_u32LoadState = DRVASSISTANT_LOAD_FAILED;
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

bool CDrvAssistantImpl::CreateReadyEvent() {
  if (COsSync* existing = m_possyncReady.load()) {
    existing->EventReset();
    return true;
  }
  OsTimeRecord now = {};
  char stamp[32] = "";
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, stamp, sizeof stamp);
  char name[64];
  COsString::SStrPrintf(name, sizeof name, "drvassistantbuttons_%s", stamp);
  COsSync* event = OsMemNew(COsSync);
  if (!event || event->EventCreate(name, nullptr, false) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    OsMemDelete(event);
    return false;
  }
  m_possyncReady = event;
  return true;
}

EOSSTS CDrvAssistantImpl::DrvAssistantActionStart() {
  if (!CreateReadyEvent()) return FailStart();
  COsCfg::SetEnv("VSQ_UIRESOURCEFILE", Cfg(OS_CFGTAG_DRIVERPATH));
  m_blStarted = true;
  OSLOGDBG(OS_LOG_DEVICE, "### Driver Assistant is <%s>", m_szPath);
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader, m_pdrvtaskmgrDispatcher})
    mgr->u32Mailbox = DRV_MAILBOX_EMPTY;
  CDrvChannelPair channels = Channels();
  char uisockets[kUiSocketsSize];
  char model[DB_MODEL_NAME_SIZE];
  COsThread* thread = m_posthreadStart;
  if (channels.OpenEndpoints(m_eDrvToAssistant, m_eAssistantToDriver, m_szPath, uisockets, sizeof uisockets) !=
          OS_STS_SUCCESS ||
      !channels.WaitForModel(m_pdatabase, thread, m_blClosing, model, sizeof model))
    return FailStart();
  ComposeProfileFolder(model);
  COsThread* spawner = m_pdrvtaskmgrWriter->posthread;
  if (spawner->Spawn(kSpawnFlags, m_szPath, m_szPath, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to launch the Driver Assistant...<%s>", m_szPath);
    return FailStart();
  }
  // Reads and writes fail once the assistant has died.  Told before the
  // channel threads start, so that no read or write runs while it is set.
  m_pdrvtaskmgrWriter->possocket->MonitorChildProcess(spawner->SpawnProcessId());
  m_pdrvtaskmgrReader->possocket->MonitorChildProcess(spawner->SpawnProcessId());
  const DrvChannelProcs procs = {DrvAssistantDispatcherProc, DrvAssistantDriverToAssistantProc,
                                 DrvAssistantAssistantToDriverProc, this};
  if (channels.Connect(thread, procs, nullptr) != OS_STS_SUCCESS) return FailStart();
  m_u32LoadState = DRVASSISTANT_LOAD_RUNNING;
  if (m_blClosing || Halted(thread) || Halted(m_pdrvtaskmgrWriter->posthread) ||
      Halted(m_pdrvtaskmgrDispatcher->posthread) || Halted(m_pdrvtaskmgrReader->posthread)) {
    OSLOGDBG(OS_LOG_INFO, "It looks like we're being asked to shutdown...");
    return FailStart();
  }
  m_blInterfaceOpened = true;
  SendToDrvAssistant(kInterfaceOpen, __FILE__, __LINE__);
  return OS_STS_SUCCESS;
}

// The installed profiles of the model: <system>/<model folder>/lib/
// profiles/<model>.  The assistant is not told of the folder; it is
// composed and logged for whoever follows the start.
void CDrvAssistantImpl::ComposeProfileFolder(const char* a_szModel) {
  char modelFolder[sizeof m_szProfileFolder], lib[sizeof m_szProfileFolder], profiles[sizeof m_szProfileFolder];
  // A path that does not fit is left empty rather than cut.
  if (!OsFilePathJoin(modelFolder, sizeof modelFolder, Cfg(OS_CFGTAG_SYSTEMDIRECTORY), Cfg(OS_CFGTAG_MODELDIRECTORY)) ||
      !OsFilePathJoin(lib, sizeof lib, modelFolder, "lib") ||
      !OsFilePathJoin(profiles, sizeof profiles, lib, "profiles") ||
      !OsFilePathJoin(m_szProfileFolder, sizeof m_szProfileFolder, profiles, a_szModel)) {
    OSLOG(OS_LOG_ERROR, "Driver Assistant profile folder too long...");
    m_szProfileFolder[0] = 0;
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "### Driver Assistant profiles <%s>", m_szProfileFolder);
}

// The event stays until the body goes: a waiter may be inside it.
EOSSTS CDrvAssistantImpl::FailStart() {
  m_u32LoadState = DRVASSISTANT_LOAD_FAILED;
  SignalReadyEvent();
  Channels().Undo();
  return OS_STS_FAIL;
}

void CDrvAssistantImpl::Close() {
  m_blClosing = true;
  SuspendHealthCheck();
  if (m_u32LoadState == DRVASSISTANT_LOAD_RUNNING) {
    SendToDrvAssistant(kInterfaceClose, __FILE__, __LINE__);
    COsThread* reader = m_pdrvtaskmgrReader->posthread;
    for (int waited = 0; waited < kCloseWaitMs && reader->GetState() == OS_THREADSTATE_RUNNING; waited += 10)
      COsTime::Sleep(10);
  }
  CancelSelects();
  // A start still under way sees the closing flag: it is given time to
  // give up by itself.
  if (m_posthreadStart->GetState() == OS_THREADSTATE_RUNNING) m_posthreadStart->ThreadWait(kStartingPauseMs);
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrDispatcher, m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader})
    mgr->posthread->Stop(false, kThreadStopMs);
  m_posthreadStart->Stop(false, kThreadStopMs);
  m_blNotRunning = true;
  m_blClosing = false;
}
