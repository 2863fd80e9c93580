// Calibration: a begin that may wait for paper and learns the lamps'
// warm-up, a run on the thread "DriverCalibrate" that waits for the lamps,
// runs and ends the calibration and leaves its outcome in the calibration
// status, and an end that waits for the run and sends calibrateend once.
#include <cstdio>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

const long long kPaperWaitMs = 10000;
const int kPaperPollMs = 250;
const int kLampPollMs = 100;
const int kEndPollMs = 250;
const long long kLampMessageSeconds = 2;
const int kThreadCommandEnd = 5;
const int kFeederEmpty = 1;
const int kCalibrationLcdContrast = 6;
const int kCalibrationTouchscreen = 11;
const int kCalibrationMagnificationTest = 5;

}  // namespace

// Waits up to ten seconds for paper in an empty feeder; false, with the
// status set, when the calibration does not go on.  A calibration end
// meanwhile, or a stop of the waiting thread (the GUI whose command waits
// here goes away), cancels it.
bool CDevImpl::CalibrateWaitForPaper() {
  CDatabase* database = m_pstate->pdatabase;
  const int type = database->GetCurrentLongFromId(DB_ID_CALIBRATIONTYPE);
  if (database->GetFirmware() == DB_FIRMWARE_FLATBED || database->GetCurrentLongFromId(DB_ID_TRANSPORTAUTOSTART) != 2 ||
      ScanIsFeederLoaded(true) != kFeederEmpty || type == kCalibrationLcdContrast || type == kCalibrationTouchscreen)
    return true;
  MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_WAITINGFORPAPER, nullptr, 10, DEV_BUTTONS_NONE);
  const long long deadline = OsTimeMonotonicMs() + kPaperWaitMs;
  while (OsTimeMonotonicMs() < deadline) {
    if (m_pstate->blCalibrateEndSent || COsThread::CallerHaltRequested()) {
      m_pstate->edevstsCalibrate = DEV_STS_CANCEL;
      return false;
    }
    if (ScanIsFeederLoaded(true) != kFeederEmpty) return true;
    COsTime::Sleep(kPaperPollMs, __FILE__, __LINE__);
  }
  MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_NOPAPER, nullptr, 0, DEV_BUTTONS_NONE);
  m_pstate->edevstsCalibrate = DEV_STS_FAIL;
  return false;
}

EDEVSTS CDevImpl::CalibrateBegin() {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE || !m_pstate->pdevdevice ||
      RefuseWhileThreadInside("CalibrateBegin")) {
    m_pstate->edevstsCalibrate = DEV_STS_FAIL;
    return DEV_STS_FAIL;
  }
  CDatabase* database = m_pstate->pdatabase;
  MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_SHOW, nullptr, 0, DEV_BUTTONS_NONE);
  m_pstate->blCalibrateEndSent = false;
  m_pstate->i64LampReady = 0;
  m_pstate->edevstsCalibrate = DEV_STS_SUCCESS;
  database->ConfigSetNumber("lampwarmuptime", 0, DB_CONFIG_TARGET_SCANNER);
  if (!CalibrateWaitForPaper()) return GetCalibrateStatus();
  EDEVSTS sts = m_pstate->pdevdevice->CalibrateBegin();
  const long warmup = database->ConfigGetNumber("lampwarmuptime", DB_CONFIG_TARGET_SCANNER);
  m_pstate->i64LampReady = (long long)COsTime::GetTimeStamp() + warmup;
  if (sts == DEV_STS_LAMPSWARMINGUP) {
    char value[32];
    snprintf(value, sizeof value, "%d", (int)warmup);
    SetDriverEvent(DEV_EVENT_LAMPSWARMING, value);
    sts = DEV_STS_SUCCESS;
  }
  m_pstate->edevstsCalibrate = sts;
  if (sts != DEV_STS_SUCCESS) MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_FAILURE, nullptr, 0, DEV_BUTTONS_NONE);
  return sts;
}

EDEVSTS CDevImpl::CalibrateRun() {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE) return DEV_STS_FAIL;
  // A run before this one whose thread is inside the device still is
  // refused at once, its status left to that run: the device is busy with
  // it, and a stop would only wait for it.  Otherwise the earlier thread
  // calls nothing more; it is reclaimed, or set aside when its stop leaves
  // it inside (a call it was making for a session that is over), and no
  // run starts beside any thread left inside.
  if (!m_pstate->calibratecalls.SealUnlessInside()) {
    LogRefusal("CalibrateRun", "calibration");
    return DEV_STS_FAIL;
  }
  StopWorker(m_pstate->posthreadCalibrate, &m_pstate->calibratecalls);
  SetAsideIfLeftBehind(&m_pstate->posthreadCalibrate, "calibration");
  if (RefuseWhileThreadInside("CalibrateRun")) {
    m_pstate->edevstsCalibrate = DEV_STS_FAIL;
    return DEV_STS_FAIL;
  }
  if (!m_pstate->posthreadCalibrate) m_pstate->posthreadCalibrate = OsMemNew(COsThread);
  COsThread* thread = m_pstate->posthreadCalibrate;
  if (!thread) return DEV_STS_FAIL;
  m_pstate->blCalibrateStarting = true;
  m_pstate->edevstsCalibrate = DEV_STS_BUSY;
  m_pstate->calibratecalls.Open("calibration");
  const bool started = thread->Start("DriverCalibrate", OsThreadProcCalibrate, this) == OS_STS_SUCCESS;
  if (!started) m_pstate->edevstsCalibrate = DEV_STS_FAIL;
  m_pstate->blCalibrateStarting = false;
  return started ? DEV_STS_SUCCESS : DEV_STS_FAIL;
}

void* CDevImpl::OsThreadProcCalibrate(void* a_pvThread) {
  COsThread* thread = nullptr;
  if (CDevImpl* body = BodyOfThread(a_pvThread, &thread)) body->CalibrateRunThread(thread);
  return nullptr;
}

void CDevImpl::CalibrateRunThread(COsThread* a_posthread) {
  OSLOGDBG(OS_LOG_TRACE, ">>> CDevImpl::CalibrateRunThread()");
  DevImplState* state = m_pstate;
  state->edevstsCalibrate = DEV_STS_BUSY;
  const long long remaining = state->i64LampReady - (long long)COsTime::GetTimeStamp();
  if (remaining > kLampMessageSeconds)
    MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_LAMPSWARMINGUP, nullptr, (int)remaining, DEV_BUTTONS_NONE);
  while ((long long)COsTime::GetTimeStamp() < state->i64LampReady) {
    const int command = (int)a_posthread->GetCommand();
    // After its session's end the run has no one to tell.
    if (state->calibratecalls.Sealed()) return;
    if (command == OS_THREADCMD_HALT || command == kThreadCommandEnd) {
      state->edevstsCalibrate = DEV_STS_CANCEL;
      return;
    }
    if (command != OS_THREADCMD_NONE) {
      OSLOG(OS_LOG_ERROR, "Unrecognized eosthreadcmd...%d", command);
      state->edevstsCalibrate = DEV_STS_FAIL;
      return;
    }
    a_posthread->WaitForEvent(kLampPollMs, __FILE__, __LINE__);
  }
  CDatabase* database = state->pdatabase;
  const bool test = database->GetCurrentLongFromId(DB_ID_CALIBRATIONTYPE) == kCalibrationMagnificationTest;
  MessageProc(DEV_DLG_CALIBRATE, test ? DEV_MSG_TESTING : DEV_MSG_CALIBRATING, nullptr, 0, DEV_BUTTONS_NONE);
  CDevDevice* link = state->pdevdevice;
  if (!state->calibratecalls.Enter()) return;
  const EDEVSTS run = link ? link->CalibrateRun() : DEV_STS_FAIL;
  // Back from a run whose session ended meanwhile: its calibrateend would
  // reach whatever the device does next, and its outcome is no one's.
  if (state->calibratecalls.Sealed()) {
    state->calibratecalls.Leave();
    return;
  }
  state->blCalibrateEndSent = true;
  const EDEVSTS end = link ? link->CalibrateEnd() : DEV_STS_FAIL;
  EDEVSTS outcome = DEV_STS_SUCCESS;
  EDEVMSG message = DEV_MSG_SUCCESS;
  if (run == DEV_STS_DOUBLEDOCUMENT) {
    outcome = DEV_STS_DOUBLEDOCUMENT;
    message = DEV_MSG_MULTIFEED;
  } else if (run == DEV_STS_PAPERJAM) {
    outcome = DEV_STS_PAPERJAM;
    message = DEV_MSG_PAPERJAM;
  } else if (run != DEV_STS_SUCCESS || end != DEV_STS_SUCCESS) {
    outcome = DEV_STS_FAIL;
    message = DEV_MSG_FAILURE;
  }
  MessageProc(DEV_DLG_CALIBRATE, message, nullptr, 0, DEV_BUTTONS_NONE);
  state->edevstsCalibrate = outcome;
  state->calibratecalls.Leave();
}

EDEVSTS CDevImpl::CalibrateEnd() {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE) return DEV_STS_FAIL;
  MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_CLEAR, nullptr, 0, DEV_BUTTONS_NONE);
  COsThread* thread = m_pstate->posthreadCalibrate;
  if (thread) thread->SetCommand((EOSTHREADCMD)kThreadCommandEnd, true);
  while (GetCalibrateStatus() == DEV_STS_BUSY) {
    // A caller being stopped (the GUI whose command waits here goes away)
    // leaves the run to whoever ends it later, the next calibration or the
    // device's own end: it cannot wait for it.
    if (COsThread::CallerHaltRequested()) return DEV_STS_CANCEL;
    // A run whose thread ended without an outcome (it died, or never ran)
    // has failed; nothing else would end this wait.
    if (!m_pstate->blCalibrateStarting && (!thread || thread->GetStatus() == OS_THREADSTATUS_GONE)) {
      if (GetCalibrateStatus() != DEV_STS_BUSY) break;
      OSLOG(OS_LOG_ERROR, "CalibrateEnd: the calibration thread ended without an outcome...");
      m_pstate->edevstsCalibrate = DEV_STS_FAIL;
      break;
    }
    COsTime::Sleep(kEndPollMs, __FILE__, __LINE__);
  }
  StopWorker(thread, &m_pstate->calibratecalls);
  SetAsideIfLeftBehind(&m_pstate->posthreadCalibrate, "calibration");
  if (m_pstate->blCalibrateEndSent) return DEV_STS_SUCCESS;
  m_pstate->blCalibrateEndSent = true;
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->CalibrateEnd() : DEV_STS_FAIL;
}

EDEVSTS CDevImpl::CalibrateReset() {
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE || !m_pstate->pdevdevice) return DEV_STS_FAIL;
  return m_pstate->pdevdevice->CalibrateReset();
}
