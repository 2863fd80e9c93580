// The start of the assistant process on the "DrvAssistantStart" thread:
// the ready event, the two driver-side endpoints and their description in
// VSQ_UISOCKETS, the wait for the model, the spawn, the three channel
// threads and the two accepts; and the close at scan end.
#include "db/db_cdatabase.h"
#include "drv/drv_cdrvassistantimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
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

// A port left empty lets the system choose, as "0" does.
const char* Port(unsigned int a_u32Tag) { return Cfg(a_u32Tag)[0] ? Cfg(a_u32Tag) : "0"; }

bool Halted(COsThread* a_posthread) { return a_posthread->GetCommand() != OS_THREADCMD_NONE; }

}  // namespace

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
  if (CreateEndpoints() != OS_STS_SUCCESS) return FailStart();
  COsThread* thread = m_posthreadStart;
  if (!WaitForModel(thread)) return FailStart();
  if (m_pdrvtaskmgrWriter->posthread->Spawn(kSpawnFlags, m_szPath, m_szPath, nullptr) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to launch the Driver Assistant...<%s>", m_szPath);
    return FailStart();
  }
  if (ConnectChannels(thread) != OS_STS_SUCCESS) return FailStart();
  m_u32LoadState = DRVASSISTANT_LOAD_RUNNING;
  if (m_blClosing || Halted(thread) || Halted(m_pdrvtaskmgrWriter->posthread) ||
      Halted(m_pdrvtaskmgrDispatcher->posthread) || Halted(m_pdrvtaskmgrReader->posthread)) {
    OSLOGDBG(OS_LOG_INFO, "It looks like we're being asked to shutdown...");
    return FailStart();
  }
  // Reads and writes fail once the assistant has died.
  const unsigned long long pid = m_pdrvtaskmgrWriter->posthread->SpawnProcessId();
  m_pdrvtaskmgrWriter->possocket->MonitorChildProcess(pid);
  m_pdrvtaskmgrReader->possocket->MonitorChildProcess(pid);
  m_blInterfaceOpened = true;
  SendToDrvAssistant(kInterfaceOpen, __FILE__, __LINE__);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvAssistantImpl::CreateEndpoints() {
  CDrvTaskMgr* writer = m_pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = m_pdrvtaskmgrReader;
  if (writer->possocket->Create(nullptr, Port(OS_CFGTAG_FORCE_PORTTWAIN), m_eDrvToAssistant, "DRV2ASSISTANT") !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to create DRV2ASSISTANT socket...");
    return OS_STS_FAIL;
  }
  if (reader->possocket->Create(nullptr, Port(OS_CFGTAG_FORCE_PORTGUI), m_eAssistantToDriver, "ASSISTANT2DRV") !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to create ASSISTANT2DRV socket...");
    return OS_STS_FAIL;
  }
  for (CDrvTaskMgr* mgr : {writer, reader, m_pdrvtaskmgrDispatcher}) {
    mgr->u32Ready = 0;
    mgr->u32Mailbox = DRV_MAILBOX_EMPTY;
    mgr->blGo = false;
  }
  if (writer->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to listen on DRV2ASSISTANT socket...");
    return OS_STS_FAIL;
  }
  if (reader->possocket->Listen(1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to listen on ASSISTANT2DRV socket...");
    return OS_STS_FAIL;
  }
  char uisockets[4096];
  if (!DrvTaskMgrPublishChannels(writer, reader, uisockets, sizeof uisockets)) return OS_STS_BUFFER_TOO_SMALL;
  OSLOGDBG(OS_LOG_INFO, "Spawning <%s>...", m_szPath);
  OSLOGDBG(OS_LOG_INFO, "VSQ_UISOCKETS: %s...", uisockets);
  return OS_STS_SUCCESS;
}

// The assistant shows the model: it starts once the database knows it.
bool CDrvAssistantImpl::WaitForModel(COsThread* a_posthread) {
  const long limit = g_poslog && g_poslog->IsFlushing() ? kModelWaitFlushingMs : kModelWaitMs;
  auto known = [this]() {
    const char* model = m_pdatabase ? m_pdatabase->GetModelName(DB_FIRMWARE_ADF) : "";
    return model && model[0];
  };
  for (long waited = 0; waited < limit && !known() && !m_blClosing && !Halted(a_posthread); waited += 100)
    COsTime::Sleep(100);
  OSLOGDBG(OS_LOG_INFO, "model wait completed...");
  if (known() && !m_blClosing && !Halted(a_posthread)) return true;
  OSLOG(OS_LOG_ERROR, "Driver Assistant was stopped before starting...%d %d", (int)m_blClosing.load(),
        (int)a_posthread->GetCommand());
  return false;
}

EOSSTS CDrvAssistantImpl::ConnectChannels(COsThread* a_posthread) {
  CDrvTaskMgr* writer = m_pdrvtaskmgrWriter;
  CDrvTaskMgr* reader = m_pdrvtaskmgrReader;
  CDrvTaskMgr* dispatcher = m_pdrvtaskmgrDispatcher;
  if (dispatcher->posthread->Start("DriverAssistantDispatcher", DrvAssistantDispatcherProc, this) != OS_STS_SUCCESS ||
      writer->posthread->Start("Drv2Assisstant", DrvAssistantDriverToAssistantProc, this) != OS_STS_SUCCESS ||
      reader->posthread->Start("Assistant2Drv", DrvAssistantAssistantToDriverProc, this) != OS_STS_SUCCESS)
    return OS_STS_FAIL;
  EOSSTS sts = writer->possocket->Accept(kAcceptMs, nullptr, nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept failed on DRV2ASSISTANT...%d", (int)sts);
    return OS_STS_FAIL;
  }
  writer->blGo = true;
  writer->posthread->SetEvent(1);
  if (!WaitReady(writer, a_posthread) || !WaitReady(dispatcher, a_posthread)) return OS_STS_FAIL;
  sts = reader->possocket->Accept(kAcceptMs, nullptr, nullptr);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Accept failed on ASSISTANT2DRV...%d", (int)sts);
    return OS_STS_FAIL;
  }
  reader->blGo = true;
  reader->posthread->SetEvent(1);
  return WaitReady(reader, a_posthread) ? OS_STS_SUCCESS : OS_STS_FAIL;
}

bool CDrvAssistantImpl::WaitReady(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_posthread) {
  while (!a_pdrvtaskmgr->u32Ready) {
    if (Halted(a_posthread)) {
      OSLOG(OS_LOG_ERROR, "We're being asked to die...");
      return false;
    }
    COsTime::Sleep(1);
  }
  return true;
}

// The event stays until the body goes: a waiter may be inside it.
EOSSTS CDrvAssistantImpl::FailStart() {
  m_u32LoadState = DRVASSISTANT_LOAD_FAILED;
  SignalReadyEvent();
  m_pdrvtaskmgrWriter->possocket->CancelSelect();
  m_pdrvtaskmgrReader->possocket->CancelSelect();
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader, m_pdrvtaskmgrDispatcher})
    mgr->posthread->Stop(false, kThreadStopMs);
  m_pdrvtaskmgrWriter->possocket->Close(false);
  m_pdrvtaskmgrReader->possocket->Close(false);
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
