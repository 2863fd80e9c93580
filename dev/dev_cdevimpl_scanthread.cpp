// The scan thread: one scan job from the device's scan begin to its end of
// job.  It asks the device-manager library for one image report at a
// time, passes each through the image rules or the image-processing
// component, queues images and statuses for the caller, performs the image
// ends others hand it and, at the end, raises the events, counts the
// accumulators and writes the scan history.  It sleeps on its own event
// whenever it has nothing to do.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "dev/dev_outputwait.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

const int s_iPaperWaitSeconds = 10;
const int s_iPaperPollMs = 250;
// The wait between two asks while the lamps warm for a time the device
// gives as negative.
const int kWarmupPollMs = 1000;
// A step of the wait for room in a full output queue.
const int s_iQueueRoomWaitMs = 100;
const EOSTHREADCMD s_eosthreadcmdEnd = (EOSTHREADCMD)5;

bool IsStopCommand(EOSTHREADCMD a_eosthreadcmd) {
  return a_eosthreadcmd == OS_THREADCMD_HALT || a_eosthreadcmd == s_eosthreadcmdEnd;
}

}  // namespace

void* CDevImpl::OsThreadProcScanThread(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  if (!thread) {
    OSLOG(OS_LOG_PROGRAM, "a_pvArg is NULL...");
    return nullptr;
  }
  CDevImpl* body = static_cast<CDevImpl*>(thread->GetArg());
  if (!body) {
    OSLOG(OS_LOG_PROGRAM, "Thread arg is NULL...");
    return nullptr;
  }
  body->ScanThread(thread);
  return nullptr;
}

EOSSTS CDevImpl::ScanThreadSetCommand(EOSTHREADCMD a_eosthreadcmd) {
  DevScanState& scan = m_pstate->scan;
  COsSync::SpinLock(&scan.pvThreadLock);
  const EOSSTS eossts =
      m_pstate->posthreadScan ? m_pstate->posthreadScan->SetCommand(a_eosthreadcmd, true) : OS_STS_SUCCESS;
  COsSync::SpinUnlock(&scan.pvThreadLock);
  return eossts;
}

void CDevImpl::ScanThreadSetEvent() {
  DevScanState& scan = m_pstate->scan;
  COsSync::SpinLock(&scan.pvThreadLock);
  if (m_pstate->posthreadScan) m_pstate->posthreadScan->SetEvent(1);
  COsSync::SpinUnlock(&scan.pvThreadLock);
}

bool CDevImpl::ScanIsPreview() { return m_pstate->pdatabase->GetCurrentLongFromId(DB_ID_PREVIEWMODE) == 2; }

void CDevImpl::ScanPush(EDEVSTS a_edevsts) {
  // A thread its scan's end left behind pushes nothing into a later scan.
  COsThread::ExitIfLeftBehind();
  m_pstate->scan.iLastPushed = a_edevsts;
  const int counters[4] = {0, 0, 0, 0};
  ScanQueueEntry(a_edevsts, nullptr, nullptr, counters);
}

// Queues an entry for the callers.  A full queue is waited on in bounded
// steps, as long as the scan goes on: the callers' polls make room, and the
// thread's wake-ups cut a step short.  An entry that still finds no room,
// or that the queue refuses for another reason, is told in the log: the
// caller must not lose an image unseen.  True when queued or taken.
bool CDevImpl::ScanQueueEntry(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2,
                              const int a_aiCounters[4]) {
  DevScanState& scan = m_pstate->scan;
  CImgQueue* queue = m_pstate->pimgqueueOutput;
  if (!queue) return false;
  bool waited = false;
  for (;;) {
    const bool stopping = !scan.posthreadSelf || scan.posthreadSelf->GetCommand() != OS_THREADCMD_NONE;
    if (stopping || queue->HasFreeSlot()) {
      if (queue->Push(a_edevsts, a_szText1, a_szText2, a_aiCounters[0], a_aiCounters[1], a_aiCounters[2],
                      a_aiCounters[3], false, true) == DEV_STS_SUCCESS)
        return true;
      if (stopping || queue->HasFreeSlot()) break;
    }
    if (!waited) OSLOG(OS_LOG_INFO, "ScanThread: the output queue is full, waiting for the caller to take an entry...");
    waited = true;
    scan.posthreadSelf->WaitForEvent(s_iQueueRoomWaitMs);
  }
  char name[DEV_TEXT_SIZE] = "";
  if (a_szText1) COsXml::GetContent(a_szText1, "<imagefilename>", "</imagefilename>", name, sizeof name, false);
  OSLOG(OS_LOG_ERROR, "ScanThread: the output queue took no entry of status %d, it is lost for the caller...%s",
        (int)a_edevsts, name);
  return false;
}

void CDevImpl::ScanCallImageAvailable() {
  DevScanState& scan = m_pstate->scan;
  if (scan.pfnImageAvailable) scan.pfnImageAvailable(scan.pvImageAvailable);
}

int CDevImpl::ScanGetCurrentFeederLoaded() {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  if (ScanIsPreview() && database->GetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE) == 1) {
    state->iFeederLoaded = database->GetScanSource() == (EDBSCANSOURCE)4 ? 1 : 2;
  } else if (database->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER)) {
    if (!state->scan.blImagesOutput && ScanIsScanning() &&
        database->ConfigExists("prompttostart", DB_CONFIG_TARGET_SCANNER))
      state->iFeederLoaded = 2;
    else if (database->GetCurrentLongFromId(DB_ID_TRANSPORTAUTOSTART) != DB_ID_TRANSPORTAUTOSTART_ENUM_FALSE)
      state->iFeederLoaded = state->pdevdevice ? state->pdevdevice->IsFeederLoaded() : 2;
    else
      // Without the transport's auto start the device is not asked and the
      // scan does not wait for paper: the device's own end of job says
      // whether a sheet was fed.  Keeping the last state instead would keep
      // the "empty" of a fresh device object for good.
      state->iFeederLoaded = 2;
  } else {
    state->iFeederLoaded = 2;
  }
  return state->iFeederLoaded;
}

// The other half only hears of the scan when the model asks for it.
void CDevImpl::ScanOtherHalfNotification(bool a_blBegin) {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  if (!database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER) ||
      !database->ConfigExists("model", DB_CONFIG_TARGET_ADF))
    return;
  const bool feeder = state->scan.edbidfirmwareScan == DB_FIRMWARE_ADF;
  const char* first =
      database->ConfigEnumGetFirst("usenotificationonly", feeder ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF);
  if (!first || strcmp(first, "scanbegin") != 0) return;
  const EDBID_FIRMWARE other = feeder ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
  if (a_blBegin)
    state->pdevdevice->ScanBegin(other, state->iImageCacheDepth, true);
  else
    state->pdevdevice->ScanEnd(other, true, false);
}

void CDevImpl::ScanThread(COsThread* a_posthread) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  const int startImages = state->devicecounters.iImage;
  const int startPages = state->devicecounters.iPage;
  OsTimeRecord start;
  COsTime::GetSystemTime(&start, nullptr);
  scan.blImagesOutput = false;
  scan.iLastPushed = DEV_STS_FAIL;
  scan.posthreadSelf = a_posthread;
  state->blImageAvailablePending = false;
  ScanThreadMarkStarted();

  int job = DEV_STS_SUCCESS;
  bool dialog = false;
  int multifeed = 0;
  if (a_posthread->GetCommand() != OS_THREADCMD_NONE || scan.blStopRequest) {
    OSLOG(OS_LOG_INFO, "ScanThread: detected request to shutdown...");
    ScanPush((EDEVSTS)(int)scan.edevstsStop);
  } else {
    if (!(ScanIsPreview() && state->pdatabase->GetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE) == 1))
      ScanGetCurrentFeederLoaded();
    if (ScanThreadWaitForPaper(a_posthread, &job) && ScanThreadDeviceBegin(a_posthread, &dialog, &job))
      ScanThreadLoop(a_posthread, dialog, &job, &multifeed);
  }
  // Nor does it raise events or count a job its end has gone on without.
  COsThread::ExitIfLeftBehind();
  ScanThreadEnd(job, dialog, startImages, startPages, multifeed, start);
  scan.blThreadEnded = true;
  DevOutputThreadEnded();
}

bool CDevImpl::ScanThreadWaitForPaper(COsThread* a_posthread, int* a_piJob) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  if (scan.u32PaperSource != 2 || state->iFeederLoaded != 1) return true;
  const long long deadline = (long long)COsTime::GetTimeStamp() + s_iPaperWaitSeconds;
  char text[1] = "";
  state->pdevdevice->MessageProc(DEV_DLG_SCANNING, DEV_MSG_WAITINGFORPAPER, text, s_iPaperWaitSeconds);
  for (;;) {
    const EOSTHREADCMD command = a_posthread->GetCommand();
    if (IsStopCommand(command)) {
      ScanPush((EDEVSTS)(int)scan.edevstsStop);
      *a_piJob = scan.edevstsStop == DEV_STS_DISCONNECTED ? DEV_STS_DISCONNECTED : DEV_STS_SUCCESS;
      return false;
    }
    if (command != OS_THREADCMD_NONE) {
      OSLOG(OS_LOG_PROGRAM, "ScanThread: unrecognized eosthreadcmd...%d", (int)command);
      ScanPush(DEV_STS_FAIL);
      return false;
    }
    if (scan.blStopRequest) {
      ScanPush(DEV_STS_CANCEL);
      return false;
    }
    if ((long long)COsTime::GetTimeStamp() > deadline) {
      state->pdevdevice->MessageProc(DEV_DLG_SCANNING, DEV_MSG_CLEAR2, text, 0);
      ScanPush(DEV_STS_NOMEDIA);
      return false;
    }
    if (state->pdevdevice->GetDeviceStatus() == DEV_DEVICESTATUS_NOTONLINE) {
      OSLOG(OS_LOG_INFO, "ScanThread: device off-line...");
      ScanPush(DEV_STS_DISCONNECTED);
      *a_piJob = DEV_STS_DISCONNECTED;
      return false;
    }
    if (ScanGetCurrentFeederLoaded() != 1) {
      state->pdevdevice->MessageProc(DEV_DLG_SCANNING, DEV_MSG_CLEAR2, text, 0);
      return true;
    }
    a_posthread->WaitForEvent(s_iPaperPollMs);
  }
}

bool CDevImpl::ScanThreadDeviceBegin(COsThread* a_posthread, bool* a_pblDialog, int* a_piJob) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CDevDevice* link = state->pdevdevice;
  const EDBID_FIRMWARE half = scan.edbidfirmwareScan;
  if (a_posthread->GetCommand() != OS_THREADCMD_NONE || scan.blStopRequest) {
    OSLOG(OS_LOG_INFO, "ScanThread: detected request to shutdown...");
    ScanPush((EDEVSTS)(int)scan.edevstsStop);
    return false;
  }
  ScanOtherHalfNotification(true);
  *a_pblDialog = false;
  EDEVSTS edevsts = link->ScanBegin(half, state->iImageCacheDepth, false);
  int timeout = link->GetLampWarmupTimeout();
  if (edevsts == DEV_STS_SUCCESS) return true;
  if (edevsts != DEV_STS_LAMPSWARMINGUP) {
    OSLOG(OS_LOG_ERROR, "ScanThread: ScanBegin failed %d...", (int)edevsts);
    ScanPush(edevsts);
    *a_piJob = edevsts;
    return false;
  }
  char seconds[32];
  COsString::SStrPrintf(seconds, sizeof seconds, "%ld", (long)(timeout / 1000));
  SetDriverEvent(DEV_EVENT_LAMPSWARMING, seconds);
  *a_piJob = DEV_STS_LAMPSWARMINGUP;
  for (;;) {
    const EOSTHREADCMD command = a_posthread->GetCommand();
    if (IsStopCommand(command)) {
      link->ScanRequestStop(half);
      ScanPush((EDEVSTS)(int)scan.edevstsStop);
      *a_piJob = DEV_STS_SUCCESS;
      return false;
    }
    if (command != OS_THREADCMD_NONE) {
      OSLOG(OS_LOG_PROGRAM, "ScanThread: unrecognized eosthreadcmd...%d", (int)command);
      link->ScanRequestStop(half);
      ScanPush(DEV_STS_FAIL);
      return false;
    }
    if (scan.blStopRequest) {
      ScanPush(DEV_STS_CANCEL);
      *a_piJob = DEV_STS_SUCCESS;
      return false;
    }
    if (edevsts == DEV_STS_SUCCESS) {
      *a_piJob = DEV_STS_SUCCESS;
      return true;
    }
    if (link->GetDeviceStatus() == DEV_DEVICESTATUS_NOTONLINE) {
      OSLOG(OS_LOG_INFO, "ScanThread: device off-line...");
      link->ScanRequestStop(half);
      ScanPush(DEV_STS_DISCONNECTED);
      *a_piJob = DEV_STS_DISCONNECTED;
      return false;
    }
    if (edevsts != DEV_STS_LAMPSWARMINGUP) {
      OSLOG(OS_LOG_ERROR, "ScanThread: ScanBegin fail %d...", (int)edevsts);
      link->ScanRequestStop(half);
      ScanPush(edevsts);
      *a_piJob = edevsts;
      return false;
    }
    // A negative time-out counts as its size for the message, and every
    // wait on it is one second, also after an early wake-up.
    const long long size = timeout < 0 ? -(long long)timeout : timeout;
    const int wait = timeout < 0 ? kWarmupPollMs : timeout;
    const int secondsLeft = (int)(size / 1000);
    OSLOGDBG(OS_LOG_INFO, "ScanThread: lamps warming up, waiting %d ms...", wait);
    if (!*a_pblDialog && secondsLeft >= 3) {
      char text[1] = "";
      link->MessageProc(DEV_DLG_SCANNING, DEV_MSG_LAMPSWARMINGUP, text, secondsLeft);
      *a_pblDialog = true;
    }
    if (a_posthread->WaitForEvent(wait) == OS_STS_SUCCESS) continue;
    if (a_posthread->GetCommand() != OS_THREADCMD_NONE || scan.blStopRequest) {
      OSLOG(OS_LOG_INFO, "ScanThread: detected request to shutdown...");
      link->ScanRequestStop(half);
      ScanPush((EDEVSTS)(int)scan.edevstsStop);
      return false;
    }
    edevsts = link->ScanBegin(half, state->iImageCacheDepth, false);
    timeout = link->GetLampWarmupTimeout();
  }
}
