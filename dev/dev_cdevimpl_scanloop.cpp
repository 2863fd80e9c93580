// The scan thread's scanning cycles and its ending: image reports from the
// device side, ends of sheet and of job, user input and image ends handed
// over by other threads, then events, accumulators and history.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_report.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

const int s_iQueueFullWaitMs = 100;
const int s_iForever = -1;
const EOSTHREADCMD s_eosthreadcmdEnd = (EOSTHREADCMD)5;

const char* ErrorText(int a_iJob) {
  switch (a_iJob) {
    case DEV_STS_FAIL:
      return "Unknown Error";
    case DEV_STS_PAPERJAM:
      return "Paper Jam";
    case DEV_STS_DOUBLEDOCUMENT:
      return "Multi-Page Paper Feed Detected";
    default:
      return nullptr;
  }
}

// Statuses that count as no error for the accumulators.
bool IsOrdinaryEnd(int a_iJob) {
  switch (a_iJob) {
    case DEV_STS_SUCCESS:
    case DEV_STS_CANCEL:
    case DEV_STS_DOUBLEDOCUMENT:
    case DEV_STS_ENDOFJOB:
    case DEV_STS_NOIMAGEAVAILABLE:
    case DEV_STS_PAPERJAM:
    case DEV_STS_NOMEDIA:
      return true;
    default:
      return false;
  }
}

// What a caller is told once the job's entries are taken, from the entry
// that ended the job: the end of output only when the device ended the
// job; a job stopped on a word that ends a scan, that word; a job stopped
// on a word that asks the caller to ask again (a device too busy, lamps
// still warming, no image yet) or that ends no scan, a failure.
EDEVSTS FinalWord(int a_iLastPushed) {
  switch (a_iLastPushed) {
    case DEV_STS_SUCCESS:
    case DEV_STS_BUSY:
    case DEV_STS_ENDOFOUTPUT:
    case DEV_STS_ENDOFSHEET:
    case DEV_STS_NOIMAGEAVAILABLE:
    case DEV_STS_LAMPSWARMINGUP:
    case DEV_STS_BLANKIMAGE:
    case DEV_STS_USERACTION:
    case DEV_STS_USERINPUT:
      return DEV_STS_FAIL;
    default:
      return (EDEVSTS)a_iLastPushed;
  }
}

// The scan thread's hold of one answer of the device that brings an entry
// for the callers, from the answer until the entry is queued (a processing
// pass included): the callers of a stopped scan do not give up meanwhile,
// and once they have, the thread takes nothing more.
class EntryInHand {
 public:
  explicit EntryInHand(DevScanState& a_scan) : m_scan(a_scan) {
    std::lock_guard<std::mutex> lock(a_scan.mtxStopGiveUp);
    m_blTaken = !a_scan.blStopGivenUp;
    if (m_blTaken) a_scan.blImageInHand = true;
  }
  ~EntryInHand() {
    if (!m_blTaken) return;
    std::lock_guard<std::mutex> lock(m_scan.mtxStopGiveUp);
    m_scan.blImageInHand = false;
  }
  EntryInHand(const EntryInHand&) = delete;
  EntryInHand& operator=(const EntryInHand&) = delete;
  bool Taken() const { return m_blTaken; }

 private:
  DevScanState& m_scan;
  bool m_blTaken;
};

// A word the device repeats that brings nothing is logged once for the
// run of it: the first of the run tells it, the next entry ends it.
class RepeatedWord {
 public:
  bool First(EDEVSTS a_edevsts) {
    const bool first = m_iWord != (int)a_edevsts;
    m_iWord = (int)a_edevsts;
    return first;
  }
  void End() { m_iWord = -1; }

 private:
  int m_iWord = -1;
};

// A run of device answers that hand out nothing (a user action with neither
// image nor report, an end of sheet with no image since the last, a user
// action with no image), whatever the word: the first is asked past at
// once, as the device's word asks; while they go on, the device is asked
// again after a bounded wait that grows to about a second, which any
// wake-up (the device's callback, an image end, a user input, a stop) cuts
// short.  A device alternating such words is paced as one repeating a
// word.  Each word's line is logged once for the run, and a user action
// with no image is handed out once, not again until the device has had a
// user input.  An image ends the run.
class NothingRun {
 public:
  // The wait before the next ask, in milliseconds; 0: ask at once.
  int Next() {
    if (m_iAnswers++ == 0) return 0;
    const int wait = m_iWaitMs;
    m_iWaitMs = std::min(2 * m_iWaitMs, kLongestMs);
    return wait;
  }
  // Whether the word's line is yet to be logged in this run.
  bool FirstOf(EDEVSTS a_edevsts) {
    for (int i = 0; i < m_iWords; i++)
      if (m_aiWords[i] == (int)a_edevsts) return false;
    if (m_iWords < kWordsKept) m_aiWords[m_iWords++] = (int)a_edevsts;
    return true;
  }
  // Whether a user action with no image is to be handed out; it is
  // handed out once until the device has had a user input.
  bool HandOutUserAction() {
    const bool handOut = !m_blUserActionOut;
    m_blUserActionOut = true;
    return handOut;
  }
  void UserInputSent() { m_blUserActionOut = false; }
  void End() { *this = NothingRun(); }

 private:
  static constexpr int kShortestMs = 100;
  static constexpr int kLongestMs = 1000;
  static constexpr int kWordsKept = 4;
  int m_iAnswers = 0;
  int m_iWaitMs = kShortestMs;
  int m_aiWords[kWordsKept] = {0, 0, 0, 0};
  int m_iWords = 0;
  bool m_blUserActionOut = false;
};

// Waits, after an answer that handed out nothing, as the run says.
void AwaitNextAsk(COsThread* a_posthread, NothingRun* a_prun) {
  const int wait = a_prun->Next();
  if (wait > 0) a_posthread->WaitForEvent(wait);
}

}  // namespace

void CDevImpl::ScanThreadLoop(COsThread* a_posthread, bool a_blDialog, int* a_piJob, int* a_piMultifeed) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CDevDevice* link = state->pdevdevice;
  const EDBID_FIRMWARE half = scan.edbidfirmwareScan;
  const bool zibro = state->pdevzibro && state->pdevzibro->IsUsedToScan();
  char* report = scan.szReportThread;

  EDEVSTS edevsts = ProcessImageInit();
  if (edevsts != DEV_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "ScanThread: ProcessImageInit failed...%d", (int)edevsts);
    link->ScanRequestStop(half);
    ScanPush(edevsts);
    *a_piJob = DEV_STS_SUCCESS;
    return;
  }
  char text[1] = "";
  if (a_blDialog) link->MessageProc(DEV_DLG_SCANNING, DEV_MSG_CLEAR2, text, 0);
  link->MessageProc(DEV_DLG_SCANNING, DEV_MSG_SCANFROMFEEDERORFLATBED, text, 0);
  if (state->pdatabase->GetCurrentLongFromId(DB_ID_AUTOSCAN) == 1 && state->pdev)
    state->pdev->SetDriverEvent(DEV_EVENT_IMAGEAVAILABLE, nullptr);

  int printerIndex = -1, printerIndexBefore = -1;
  bool baffle = false, userAction = false, fullLogged = false, stopSent = false;
  // Whether the device ended a sheet and no image has come since.
  bool sheetEnded = false;
  RepeatedWord repeated;
  NothingRun nothing;
  for (;;) {
    if (link->GetDeviceStatus() == DEV_DEVICESTATUS_NOTONLINE) {
      OSLOG(OS_LOG_INFO, "ScanThread: device off-line...");
      link->ScanRequestStop(half);
      ScanPush(DEV_STS_DISCONNECTED);
      *a_piJob = DEV_STS_DISCONNECTED;
      return;
    }
    const EOSTHREADCMD command = a_posthread->GetCommand();
    if (command == OS_THREADCMD_HALT || command == s_eosthreadcmdEnd) {
      OSLOG(OS_LOG_INFO, "ScanThread: OS_THREADCMD_HALT request...");
      link->ScanRequestStop(half);
      ScanPush((EDEVSTS)(int)scan.edevstsStop);
      *a_piJob = edevsts;
      return;
    }
    if (command != OS_THREADCMD_NONE) {
      OSLOG(OS_LOG_PROGRAM, "ScanThread: unrecognized eosthreadcmd...%d", (int)command);
      link->ScanRequestStop(half);
      ScanPush(DEV_STS_FAIL);
      *a_piJob = edevsts;
      return;
    }
    if (scan.blStopRequest && !stopSent) {
      OSLOG(OS_LOG_INFO, "ScanThread: ScanRequestStop...");
      const EDEVSTS stopped = link->ScanRequestStop(half);
      if (stopped != DEV_STS_SUCCESS) {
        OSLOG(OS_LOG_ERROR, "ScanThread: ScanRequestStop failed %d...", (int)stopped);
        ScanPush(stopped);
        *a_piJob = stopped;
        return;
      }
      stopSent = true;
    }
    // The device's answer to a user action it asked for: a later one is a
    // new question, handed out again.
    bool inputSent = false;
    if (!ScanThreadUserInput(a_piJob, &inputSent)) return;
    if (inputSent) nothing.UserInputSent();
    if (scan.blPaperOnDemand) {
      OSLOG(OS_LOG_INFO, "ScanThread: Wait for getoutput from caller on paperondemand mode");
      a_posthread->WaitForEvent(s_iForever);
      edevsts = DEV_STS_NOIMAGEAVAILABLE;
      continue;
    }
    ScanThreadImageEnds();
    if (zibro && state->pimgqueueOutput->IsFull((unsigned int)state->iImageCacheDepth)) {
      if (!state->blImageAvailablePending) {
        OSLOG(OS_LOG_INFO, "The scan queue is full. Try to unplug the scan queue by sending imageends...");
        while (state->pimgqueueOutput->PeekAtEdevsts() == DEV_STS_BLANKIMAGE) {
          state->pimgqueueOutput->Pop(scan.szZibroOutput, DEV_REPORT_SIZE, nullptr, nullptr, nullptr, nullptr, nullptr,
                                      0, false);
          ImageEnd(scan.szZibroOutput, true, false);
        }
      }
      if (!fullLogged) OSLOG(OS_LOG_INFO, "The scan queue is full, so we're doing some waits...%d", state->iImageCacheDepth);
      fullLogged = true;
      a_posthread->WaitForEvent(s_iQueueFullWaitMs);
      edevsts = DEV_STS_NOIMAGEAVAILABLE;
      continue;
    }

    OSLOGDBG(OS_LOG_INFO, "ScanThread: image begin...");
    edevsts = link->GetOutput(half, report, DEV_REPORT_SIZE);
    // A thread its scan's end left behind inside the call takes nothing
    // of what the call brought.
    COsThread::ExitIfLeftBehind();
    bool missingReport = false, nothingAfter = false;
    switch (edevsts) {
      case DEV_STS_SUCCESS:
        missingReport = !DevReportHas(report, "<reportimage>");
        userAction = false;
        break;
      case DEV_STS_ECDOCUSTOMLEARNFAIL:
        missingReport = !DevReportHas(report, "<reportimage>");
        break;
      case DEV_STS_ENDOFJOB:
        OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (DEV_STS_ENDOFJOB)...");
        if (!scan.blImagesOutput && !ScanIsPreview() &&
            (!state->pdatabase->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER) ||
             (ScanIsScanning() && state->pdatabase->ConfigExists("prompttostart", DB_CONFIG_TARGET_SCANNER))) &&
            state->pdatabase->GetCurrentLongFromId(DB_ID_PAPERSOURCE) == 1 && scan.u32PaperSource == 2)
          state->blAdfToFlatbed = true;
        ScanPush(DEV_STS_ENDOFJOB);
        ScanCallImageAvailable();
        scan.blSheetImage = false;
        scan.blParkedSheet = false;
        *a_piJob = DEV_STS_ENDOFJOB;
        return;
      case DEV_STS_NOIMAGEAVAILABLE:
        OSLOGDBG(OS_LOG_INFO, "ScanThread: getoutput (noimageavailable)...");
        a_posthread->WaitForEvent(s_iForever);
        fullLogged = false;
        continue;
      case DEV_STS_ENDOFSHEET: {
        // An end of sheet with no image since the last one ends no sheet:
        // it is counted once, and hands out nothing.
        if (sheetEnded) {
          if (nothing.FirstOf(edevsts))
            OSLOG(OS_LOG_INFO, "ScanThread: end of sheet again with no image since the last, asking again...");
          AwaitNextAsk(a_posthread, &nothing);
          continue;
        }
        bool goOn = true;
        ScanThreadEndOfSheet(&baffle, &userAction, a_piJob, &goOn);
        if (!goOn) return;
        sheetEnded = true;
        continue;
      }
      case DEV_STS_USERACTION:
        if (DevReportHas(report, "<useraction>show")) {
          missingReport = !DevReportHas(report, "<reportimage>");
        } else {
          if (nothing.FirstOf(edevsts)) OSLOG(OS_LOG_INFO, "ScanThread: useraction button...");
          // Without an image the device hands out nothing, and nothing
          // promises a callback: it is asked again.  A word that brings no
          // user action either has nothing for anybody.  Queued, it would
          // pass for an image (a count, an image end with no file) and open
          // a user-action episode that no user input closes, in which every
          // later image is ended without reaching the caller.  A user action
          // with no image is handed out once until the device has had a user
          // input: repeated at every ask, it would fill the caller's queue.
          if (!DevReportHas(report, "<reportimage>")) {
            if (!DevReportHas(report, "<useraction>") || !nothing.HandOutUserAction()) {
              AwaitNextAsk(a_posthread, &nothing);
              continue;
            }
            nothingAfter = true;
          }
        }
        userAction = true;
        break;
      default:
        OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (error)...");
        OSLOGDBG(OS_LOG_INFO, "ScanThread: error...%d", (int)edevsts);
        link->ScanRequestStop(half);
        ScanPush(edevsts);
        ScanCallImageAvailable();
        *a_piJob = edevsts;
        return;
    }
    if (missingReport) {
      OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (error)...");
      OSLOG(OS_LOG_ERROR, "ScanThread: GetOutput return success but not reportimage...");
      ScanPush(DEV_STS_FAIL);
      ScanCallImageAvailable();
      *a_piJob = DEV_STS_FAIL;
      return;
    }

    {
      // One entry for the callers.  Once they gave up on a stopped scan,
      // its device's image is ended at the device and nothing is made of it.
      EntryInHand inHand(scan);
      const bool image = DevReportHas(report, "<reportimage>");
      if (!inHand.Taken()) {
        if (repeated.First(DEV_STS_CANCEL))
          OSLOG(OS_LOG_INFO, "ScanThread: the callers gave up on the stopped scan, its images are not processed...");
        if (image) ImageEnd(report, true, false);
        continue;
      }
      if (image) {
        sheetEnded = false;
        repeated.End();
        nothing.End();
      }

      // One image report.
      char index[32];
      if (COsXml::GetContent(report, "<printerindex>", "</printerindex>", index, sizeof index, false)) {
        SetPrinterIndex(atoi(index));
        printerIndexBefore = printerIndex;
        printerIndex = atoi(index);
      }
      // A multifed document is counted once per printer index.
      if ((*a_piMultifeed == 0 || printerIndex != printerIndexBefore) &&
          DevReportValueIs(report, "multifeed", "true"))
        (*a_piMultifeed)++;
      if (DevReportValueIs(report, "imagetype", "bafflebackground")) baffle = true;
      if (zibro && DevReportHas(report, "<reportimage>")) {
        scan.blFailurePushed = false;
        const EDEVSTS processed = ProcessImage(a_posthread, edevsts, report);
        if (processed == DEV_STS_SUCCESS) continue;
        if (processed != DEV_STS_CANCEL) OSLOG(OS_LOG_ERROR, "ScanThread: ProcessImage failed...%d", (int)processed);
        link->ScanRequestStop(half);
        // A failure inside the pass was queued there already.
        if (!scan.blFailurePushed) ScanPush(processed);
        *a_piJob = processed;
        return;
      }
      if (ScanDropDeviceImage(report)) continue;
      ScanDeliverDeviceImage(edevsts, report);
    }
    // A user action with no image hands out no image either.
    if (nothingAfter) AwaitNextAsk(a_posthread, &nothing);
  }
}

void CDevImpl::ScanThreadEndOfSheet(bool* a_pblBaffle, bool* a_pblUserAction, int* a_piJob, bool* a_pblGoOn) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (DEV_STS_ENDOFSHEET)...");
  state->devicecounters.iPageImage = 1;
  if (!ScanIsPreview()) {
    const bool counts = !*a_pblBaffle && !*a_pblUserAction;
    DevScanCounters* sides[] = {&state->devicecounters,
                                state->pdevzibro && state->pdevzibro->IsUsedToScan() ? &state->zibrocounters : nullptr};
    for (DevScanCounters* counters : sides) {
      if (!counters) continue;
      counters->iPageImage = 1;
      if (counts) {
        counters->iPage++;
        counters->iPageSide++;
      }
    }
  }
  if (!scan.blSheetImage && scan.blBlankDiscarded && scan.blParkedSheet) {
    OSLOG(OS_LOG_INFO, "Found Parked sheet (ENDOFSHEET)");
    const EDEVSTS ejected = EjectParkedSheet();
    if (ejected != DEV_STS_SUCCESS) {
      // The caller must learn that the job ended, and the device must stop
      // feeding onto the parked sheet.
      OSLOG(OS_LOG_ERROR, "Failed to eject the parked sheet: %d", (int)ejected);
      scan.blSheetImage = false;
      scan.blParkedSheet = false;
      state->pdevdevice->ScanRequestStop(scan.edbidfirmwareScan);
      ScanPush(ejected);
      ScanCallImageAvailable();
      *a_piJob = ejected;
      *a_pblGoOn = false;
      return;
    }
  }
  if (scan.blImagesOutput) {
    ScanPush(DEV_STS_ENDOFSHEET);
    ScanCallImageAvailable();
    scan.blPaperOnDemand = scan.blAutoScan;
  }
  scan.blSheetImage = false;
  scan.blParkedSheet = false;
  *a_pblBaffle = false;
  *a_pblUserAction = false;
}

// Forwards the user input queued for the device-manager library; tells
// whether any was sent.
bool CDevImpl::ScanThreadUserInput(int* a_piJob, bool* a_pblSent) {
  DevImplState* state = m_pstate;
  CImgQueue* queue = state->pimgqueueDeviceManagerScanThread;
  char* text = state->scan.szZibroOutput;
  while (queue && queue->PeekAtEdevsts() != DEV_STS_NOIMAGEAVAILABLE) {
    queue->Pop(text, DEV_REPORT_SIZE, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false);
    COsXmlTask* task = OsMemNew(COsXmlTask, nullptr, (unsigned int)DEV_REPORT_SIZE);
    bool sent = false;
    if (task) {
      task->StartTask(0, 0, nullptr);
      task->AddPassThrough(text, 0, 1);
      task->FinalizeTask();
      OSLOGDBG(OS_LOG_INFO, "ScanThread: message to device manager <\n%s>...", task->GetTaskBuffer());
      const char* reply = state->pdevdevice->ScannerEntry(DB_FIRMWARE_ADF, task, 0);
      sent = reply && strstr(reply, "<status>success</status>");
      OsMemDelete(task);
    }
    *a_pblSent = true;
    if (!sent) {
      OSLOG(OS_LOG_ERROR, "ScanThread: m_pimgqueueDeviceManagerScanThread failed %d...", 1);
      ScanPush(DEV_STS_FAIL);
      *a_piJob = DEV_STS_FAIL;
      return false;
    }
  }
  return true;
}

// Ends the images the caller's image ends handed to this thread, in the
// caller's order.
void CDevImpl::ScanThreadImageEnds() {
  DevImplState* state = m_pstate;
  CImgQueue* queue = state->pimgqueueImageEndScanThread;
  char* text = state->scan.szZibroOutput;
  const bool zibro = state->pdevzibro && state->pdevzibro->IsUsedToScan();
  while (queue && queue->PeekAtEdevsts() != DEV_STS_NOIMAGEAVAILABLE) {
    const EDEVSTS edevsts = queue->Pop(text, DEV_REPORT_SIZE, nullptr, nullptr, nullptr, nullptr, nullptr, 0, false);
    if (edevsts == DEV_STS_SUCCESS && zibro)
      state->pdevzibro->ImageEnd(state->scan.edbidfirmwareScan, text);
    else
      ImageEnd(text, true, false);
  }
}

void CDevImpl::ScanDeliverDeviceImage(EDEVSTS a_edevsts, const char* a_szReport) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  DevScanCounters& counters = state->devicecounters;
  const bool userAction = DevReportHas(a_szReport, "<useraction>");
  const int numbers[4] = {counters.iImage, counters.iPage, counters.iPageImage, counters.iPageSide};
  if (!ScanQueueEntry(a_edevsts, a_szReport, nullptr, numbers)) {
    // Never handed out: the device is not left waiting for its end.
    if (DevReportHas(a_szReport, "<reportimage>")) ImageEnd(a_szReport, true, false);
    return;
  }
  scan.blImagesOutput = true;
  if (!userAction)
    state->pimgqueueImageEnd->Push(DEV_STS_ENDOFOUTPUT, a_szReport, a_szReport, 0, 0, 0, 0, false, true);
  OSLOGDBG(OS_LOG_INFO, "ScanThread: image end (success)...");
  if (userAction || ScanIsPreview()) return;
  counters.iImage++;
  counters.iPageImage++;
  scan.blSheetImage = true;
  const int endOfSheet = state->pimgqueueOutput->CheckEndOfSheetStatus(false, false);
  if (endOfSheet == 0 || endOfSheet == 1) ScanCallImageAvailable();
}

void CDevImpl::ScanThreadEnd(int a_iJob, bool a_blDialog, int a_iStartImages, int a_iStartPages, int a_iMultifeed,
                             const OsTimeRecord& a_ostimerecordStart) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CDevDevice* link = state->pdevdevice;
  CDatabase* database = state->pdatabase;
  OSLOG(OS_LOG_TASK, "Exiting thread... edevsts=%d", a_iJob);
  char text[1] = "";
  if (a_blDialog && a_iJob != DEV_STS_DISCONNECTED) link->MessageProc(DEV_DLG_SCANNING, DEV_MSG_CLEAR2, text, 0);
  if (ErrorText(a_iJob)) SetLastErrorText(ErrorText(a_iJob));
  if (a_iJob == DEV_STS_DOUBLEDOCUMENT)
    SetDriverEvent(DEV_EVENT_MULTIFEED, nullptr);
  else if (a_iJob == DEV_STS_PAPERJAM)
    SetDriverEvent(DEV_EVENT_PAPERJAM, nullptr);
  else if (a_iJob != DEV_STS_ENDOFJOB || !scan.blImagesOutput)
    SetDriverEvent(DEV_EVENT_IMAGEAVAILABLE, nullptr);
  const bool offline = link->GetDeviceStatus() == DEV_DEVICESTATUS_NOTONLINE;
  if (a_iJob == DEV_STS_DISCONNECTED || offline) {
    SetDriverEvent(DEV_EVENT_DEVICEOFFLINE, nullptr);
    a_iJob = DEV_STS_DISCONNECTED;
    // The caller's empty queue then answers disconnected.
    scan.edevstsStop = DEV_STS_DISCONNECTED;
  }
  scan.edevstsFinal = scan.edevstsStop == DEV_STS_DISCONNECTED ? DEV_STS_DISCONNECTED : FinalWord(scan.iLastPushed);
  ProcessImageCleanup();
  if (state->devicecounters.iImage > a_iStartImages) state->iPrinterIndex++;
  SetPrinterIndex();
  if (state->pdevdata) {
    unsigned int multifeed = (unsigned int)a_iMultifeed;
    if (a_iJob == DEV_STS_DOUBLEDOCUMENT && database->GetCurrentLongFromId(DB_ID_MULTIFEEDRESPONSE) != 6) multifeed++;
    const bool jam = a_iJob == DEV_STS_PAPERJAM && !offline;
    const bool other = !IsOrdinaryEnd(a_iJob);
    state->pdevdata->IncrementAccumulators(scan.edbidfirmwareScan, multifeed > 0, multifeed, jam, jam ? 1 : 0, other,
                                           other ? 1 : 0, database);
    state->pdevdata->CreateScanHistory(scan.edbidfirmwareScan, database, (EDEVSTS)a_iJob, &a_ostimerecordStart,
                                       (unsigned int)a_iMultifeed,
                                       (unsigned int)(state->devicecounters.iImage - a_iStartImages),
                                       (unsigned int)(state->devicecounters.iPage - a_iStartPages));
  }
}
