// Diagnostics: a nested begin and end around which the thread
// "FwDiagnostic" toggles the scanner's parts whose diagnostic setting the
// user switched to "cycle", single diagnostics run through the
// device-manager library, and the scanner's input states.
#include "db/db_cdatabase.h"
#include "db/db_cdbdatum.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

// The settings the thread cycles, in its order, with their toggle period
// in seconds; the flatbed toggles on every pass.
struct CycledSetting {
  EDBID edbid;
  int iPeriod;
};
const CycledSetting kCycled[] = {
    {DB_ID_DIAGCOOLINGFAN, 3},      {DB_ID_DIAGFEEDERCLUTCH, 3},   {DB_ID_DIAGELEVATOR, 6},
    {DB_ID_DIAGFRONTLAMPS, 3},      {DB_ID_DIAGREARLAMPS, 3},      {DB_ID_DIAGREAREXIT, 3},
    {DB_ID_DIAGTRANSPORTMOTOR, 3},  {DB_ID_DIAGTRAY, 3},           {DB_ID_DIAGFLATBED, 0},
    {DB_ID_DIAGBACKGROUNDFRONT, 3}, {DB_ID_DIAGBACKGROUNDREAR, 3},
};
const int kCycledCount = (int)(sizeof kCycled / sizeof kCycled[0]);

// The settings a first begin puts back to their defaults, in order.
const EDBID kReset[] = {DB_ID_DIAGCOOLINGFAN,  DB_ID_DIAGFEEDERCLUTCH,     DB_ID_DIAGFRONTLAMPS,
                        DB_ID_DIAGREARLAMPS,   DB_ID_DIAGREAREXIT,         DB_ID_DIAGTRAY,
                        DB_ID_DIAGFLATBED,     DB_ID_DIAGIMAGETEST,        DB_ID_DIAGLOCKCAMERA,
                        DB_ID_DIAGTRANSPORTMOTOR, DB_ID_DIAGBACKGROUNDFRONT, DB_ID_DIAGBACKGROUNDREAR,
                        DB_ID_DIAGELEVATOR};

// The pause between two passes of the thread: the toggle periods are whole
// seconds, and a pass without a pause would keep a core busy for nothing.
const int kPassPauseMs = 100;
const int kThreadCommandEnd = 5;
const int kCycleValue = 3;
const int kCycleValueFlatbed = 4;

}  // namespace


void CDevImpl::DiagnosticResetSettings() {
  CDatabase* database = m_pstate->pdatabase;
  database->SetDbState(DB_STATE_DEVICEUPDATE);
  for (EDBID edbid : kReset)
    if (database->IsIdSupported(edbid))
      database->ForceCurrentLongFromId(edbid, database->GetDefaultLongFromId(edbid));
  database->ClearDbState(DB_STATE_DEVICEUPDATE);
}

EDEVSTS CDevImpl::DiagnosticBegin(bool a_blFlag) {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE || !m_pstate->pdevdevice) return DEV_STS_FAIL;
  // A nested begin reaches the device only to cycle its parts again when
  // a session's end stopped the cycling of diagnostics still open.
  const bool restart = m_pstate->iDiagnosticNesting > 0 && m_pstate->diagnosticcalls.Sealed();
  if ((m_pstate->iDiagnosticNesting == 0 || restart) && RefuseWhileThreadInside("DiagnosticBegin")) return DEV_STS_FAIL;
  CDatabase* database = m_pstate->pdatabase;
  database->ConfigSetNumber("diagruntimeout", 0, DB_CONFIG_TARGET_SCANNER);
  database->ConfigSetNumber("diagendtime", 0, DB_CONFIG_TARGET_SCANNER);
  if (!a_blFlag) database->SetDbState(DB_STATE_DIAGNOSTIC);
  if (m_pstate->iDiagnosticNesting > 0) {
    m_pstate->iDiagnosticNesting++;
    if (restart) DiagnosticStartCycling();
    return DEV_STS_SUCCESS;
  }
  m_pstate->iDiagnosticNesting++;
  DiagnosticResetSettings();
  EDEVSTS sts = m_pstate->pdevdevice->DiagnosticBegin(DB_FIRMWARE_ADF);
  if (database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER))
    sts = m_pstate->pdevdevice->DiagnosticBegin(DB_FIRMWARE_FLATBED);
  DiagnosticStartCycling();
  return sts;
}

// The thread that cycles the parts, started anew (its start result is
// not used); one that ended at a session's end is reclaimed first.
void CDevImpl::DiagnosticStartCycling() {
  StopWorker(m_pstate->posthreadDiagnostic, &m_pstate->diagnosticcalls);
  SetAsideIfLeftBehind(&m_pstate->posthreadDiagnostic, "diagnostic");
  if (!m_pstate->posthreadDiagnostic) m_pstate->posthreadDiagnostic = OsMemNew(COsThread);
  if (!m_pstate->posthreadDiagnostic) return;
  m_pstate->diagnosticcalls.Open("diagnostic");
  m_pstate->posthreadDiagnostic->Start("FwDiagnostic", OsThreadProcDiagnostic, this);
}

EDEVSTS CDevImpl::DiagnosticEnd() {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE || !m_pstate->pdevdevice) return DEV_STS_FAIL;
  if (m_pstate->iDiagnosticNesting >= 2) {
    m_pstate->iDiagnosticNesting--;
    return DEV_STS_SUCCESS;
  }
  if (m_pstate->iDiagnosticNesting == 0) return DEV_STS_SUCCESS;
  m_pstate->iDiagnosticNesting--;
  StopWorker(m_pstate->posthreadDiagnostic, &m_pstate->diagnosticcalls);
  SetAsideIfLeftBehind(&m_pstate->posthreadDiagnostic, "diagnostic");
  CDatabase* database = m_pstate->pdatabase;
  EDEVSTS sts = m_pstate->pdevdevice->DiagnosticEnd(DB_FIRMWARE_ADF);
  if (database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER))
    sts = m_pstate->pdevdevice->DiagnosticEnd(DB_FIRMWARE_FLATBED);
  database->ClearDbState(DB_STATE_DIAGNOSTIC);
  return sts;
}

void* CDevImpl::OsThreadProcDiagnostic(void* a_pvThread) {
  COsThread* thread = nullptr;
  if (CDevImpl* body = BodyOfThread(a_pvThread, &thread)) body->DiagnosticRunCycle(thread);
  return nullptr;
}

void CDevImpl::DiagnosticRunCycle(COsThread* a_posthread) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevImpl::DiagnosticRunCycle()");
  CDatabase* database = m_pstate->pdatabase;
  int last[kCycledCount];
  long long next[kCycledCount];
  for (int i = 0; i < kCycledCount; i++) {
    last[i] = database->IsIdSupported(kCycled[i].edbid) ? database->GetDefaultLongFromId(kCycled[i].edbid) : 0;
    next[i] = 0;
  }
  for (;;) {
    const int command = (int)a_posthread->GetCommand();
    if (command == OS_THREADCMD_HALT || command == kThreadCommandEnd) break;
    if (command != OS_THREADCMD_NONE) {
      OSLOG(OS_LOG_ERROR, "Unrecognized eosthreadcmd...%d", command);
      break;
    }
    // The session it cycled for has ended: it sends nothing more.
    if (m_pstate->diagnosticcalls.Sealed()) break;
    for (int i = 0; i < kCycledCount; i++) DiagnosticRunCycle(kCycled[i].edbid, &last[i], &next[i], kCycled[i].iPeriod);
    a_posthread->WaitForEvent(kPassPauseMs, __FILE__, __LINE__);
  }
}

void CDevImpl::DiagnosticRunCycle(EDBID a_edbid, int* a_piLast, long long* a_pi64Next, int a_iPeriod) {
  CDatabase* database = m_pstate->pdatabase;
  if (!database->IsIdSupported(a_edbid)) return;
  const bool flatbed = a_edbid == DB_ID_DIAGFLATBED;
  if (database->GetCurrentLongFromId(a_edbid) != (flatbed ? kCycleValueFlatbed : kCycleValue)) {
    *a_pi64Next = 0;
    return;
  }
  const long long now = (long long)COsTime::GetTimeStamp();
  if (*a_pi64Next == 0) {
    *a_pi64Next = now + a_iPeriod;
  }
  if (now < *a_pi64Next) return;
  const int value = *a_piLast == 1 ? (flatbed ? 3 : 2) : 1;
  if (!m_pstate->pdevdevice || !m_pstate->diagnosticcalls.Enter()) return;
  m_pstate->pdevdevice->DiagnosticRun(a_edbid, value);
  m_pstate->diagnosticcalls.Leave();
  *a_piLast = value;
  *a_pi64Next = now + a_iPeriod;
}

EDEVSTS CDevImpl::DiagnosticRun(const char* a_szType, const char* a_szValue) {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE || !m_pstate->pdevdevice ||
      RefuseWhileThreadInside("DiagnosticRun"))
    return DEV_STS_FAIL;
  CDevDevice* link = m_pstate->pdevdevice;
  const EDBID_FIRMWARE half = m_pstate->pdatabase->GetFirmware();
  link->DiagnosticBegin(half);
  const EDEVSTS sts = link->DiagnosticRun(a_szType, a_szValue, nullptr);
  link->DiagnosticEnd(half);
  return sts;
}

EDEVSTS CDevImpl::DiagnosticGetInputResult(DeviceLog* a_pdevicelog) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevImpl::DiagnosticGetInputResult()");
  if (!m_pstate->pdatabase->TestDbState(DB_STATE_DIAGNOSTIC) || GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE ||
      !m_pstate->pdevdevice)
    return DEV_STS_SUCCESS;
  return m_pstate->pdevdevice->DiagnosticRun("diaggetinputs", nullptr, a_pdevicelog);
}

// ---------------------------------------------------------------------------

CDevImpl* CDevImpl::BodyOfThread(void* a_pvThread, COsThread** a_pposthread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDevImpl* body = thread ? static_cast<CDevImpl*>(thread->GetArg()) : nullptr;
  if (!body) OSLOG(OS_LOG_ERROR, "a_pvArg is NULL...");
  *a_pposthread = thread;
  return body;
}

// A thread one of these stops leaves inside the device is set aside.  The
// log package's thread is the caller's to poll: a session's end leaves it.
void CDevImpl::StopMaintenanceThreads() {
  StopWorker(m_pstate->posthreadDiagnostic, &m_pstate->diagnosticcalls);
  if (m_pstate->posthreadCalibrate) {
    m_pstate->posthreadCalibrate->SetCommand((EOSTHREADCMD)kThreadCommandEnd, true);
    StopWorker(m_pstate->posthreadCalibrate, &m_pstate->calibratecalls);
  }
  if (m_pstate->posthreadSaveLog) {
    COsSync::SpinLock(&m_pstate->pvLogPackageLock);
    if (m_pstate->logpackage.edevstsResult == DEV_STS_NOTCOMPLETE) m_pstate->logpackage.blCancel = true;
    COsSync::SpinUnlock(&m_pstate->pvLogPackageLock);
    m_pstate->posthreadSaveLog->Stop(false, 70000);
  }
  WorkerLeftInside();
}

// The calibration and the diagnostics of a session that ends call the
// device no more: a thread in its lamps' wait or between two cycles ends,
// one inside a call ends when the call comes back, changing nothing.  None
// is waited for: while one is inside, nothing that would reach the device
// begins (RefuseWhileThreadInside), and a stop does not wait for it.
void CDevImpl::EndWorkersSession() {
  m_pstate->calibratecalls.Seal();
  m_pstate->diagnosticcalls.Seal();
  if (m_pstate->posthreadCalibrate) m_pstate->posthreadCalibrate->SetCommand((EOSTHREADCMD)kThreadCommandEnd, true);
  if (m_pstate->posthreadDiagnostic) m_pstate->posthreadDiagnostic->SetCommand((EOSTHREADCMD)kThreadCommandEnd, true);
}
