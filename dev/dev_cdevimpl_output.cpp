// The caller side of a scan: the next image or status for the host, the
// host's image ends, stop requests, the scan end, and the small queries
// about the feeder and the images to come.  It meets the scan thread only
// through the queues and the scan state.
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "dev/dev_outputwait.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosimage.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"

namespace {

const int s_iAutoScanPollMs = 100;
const int s_iStartPollMs = 10;
const int s_iStopStartWaitMs = 5000;
const int s_iEndStartWaitMs = 1000;
const int s_iThreadEndWaitMs = 30000;
const int s_iRecheckMs = 10;
// How long the callers of a scan told to stop wait for the device's next
// entry before they give up on the device: as long as the scan thread
// waits for paper.
const int s_iStopQuietMs = 10000;
const char s_szSheetFalse[] = "<endofsheet>false</endofsheet>";
const char s_szSheetTrue[] = "<endofsheet>true</endofsheet>";

// Serialises the scan end of every body.  Held across the wait for the
// scan thread, so it is not a spin lock: a second end sleeps until the first
// has answered.
std::mutex s_mutexScanEnd;

// The name an image end is given: the report's file name, or the text.
void ImageName(const char* a_szText, char* a_szName, unsigned long a_u32Size) {
  a_szName[0] = 0;
  if (!a_szText) return;
  if (strstr(a_szText, "<imagefilename>")) {
    if (!COsXml::GetContent(a_szText, "<imagefilename>", "</imagefilename>", a_szName, a_u32Size, false))
      a_szName[0] = 0;
    return;
  }
  COsString::SStrNcpy(a_szName, a_u32Size, a_szText, a_u32Size - 1);
  a_szName[a_u32Size - 1] = 0;
}

// Replaces the buffer by its <reportimage> element's inner text; empty
// without one.
void KeepReportImage(char* a_szBuffer) {
  const char* open = strstr(a_szBuffer, "<reportimage>");
  const char* close = open ? strstr(open, "</reportimage>") : nullptr;
  if (!open || !close) {
    a_szBuffer[0] = 0;
    return;
  }
  open += strlen("<reportimage>");
  const size_t length = (size_t)(close - open);
  memmove(a_szBuffer, open, length);
  a_szBuffer[length] = 0;
}

// The end-of-sheet value of a front image that nothing of its sheet
// follows is corrected in place (same length, so it always fits).
void MarkEndOfSheet(char* a_szBuffer) {
  for (char* at = strstr(a_szBuffer, s_szSheetFalse); at; at = strstr(at, s_szSheetFalse)) {
    memmove(at + strlen(s_szSheetTrue), at + strlen(s_szSheetFalse), strlen(at + strlen(s_szSheetFalse)) + 1);
    memcpy(at, s_szSheetTrue, strlen(s_szSheetTrue));
  }
}

// Whether the model corrects the end-of-sheet value of an image that
// nothing of its sheet follows, and how the queue is asked.
struct SheetKeys {
  bool blScanner;
  bool blFlatbed;
  bool blCheckFlatbed;
  bool Any() const { return blScanner || blFlatbed; }
};

SheetKeys ReadSheetKeys(CDatabase* a_pdatabase) {
  SheetKeys keys;
  keys.blScanner = a_pdatabase->ConfigExists("endofsheetreportimage", DB_CONFIG_TARGET_SCANNER);
  keys.blFlatbed = a_pdatabase->ConfigExists("endofsheetreportimage", DB_CONFIG_TARGET_FLATBED);
  keys.blCheckFlatbed = a_pdatabase->ConfigExists("usedevicetypecommandset", DB_CONFIG_TARGET_SCANNER)
                            ? keys.blScanner
                            : keys.blFlatbed;
  return keys;
}

// Whether a device told to stop has handed out nothing for the bound.
bool StopQuietOver(const DevScanState& a_scan) {
  const long long quietUntil = a_scan.i64StopQuietUntilMs.load();
  return quietUntil != 0 && OsTimeMonotonicMs() >= quietUntil;
}

// The callers give up on a device told to stop, unless the scan thread
// holds an image of it or an entry waits in the queue: such an image
// reaches a caller, and one the device hands out after they gave up is not
// processed (the thread looks under the same lock).  True once given up.
bool GiveUpStoppedScan(DevScanState& a_scan, CImgQueue* a_pqueue) {
  std::lock_guard<std::mutex> lock(a_scan.mtxStopGiveUp);
  if (a_scan.blStopGivenUp) return true;
  if (a_scan.blImageInHand || a_pqueue->PeekAtEdevsts() != DEV_STS_NOIMAGEAVAILABLE) return false;
  a_scan.blStopGivenUp = true;
  OSLOG(OS_LOG_ERROR, "GetOutput: the device did not end the job it was told to stop...");
  return true;
}

// The start of any scan thread of the process is told here; each waiter
// looks at its own scan's flag.
std::mutex s_mtxThreadStarted;
std::condition_variable s_cvThreadStarted;

}  // namespace

EDEVSTS CDevImpl::GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CImgQueue* queue = state->pimgqueueOutput;
  if (!queue) return DEV_STS_FAIL;
  const EDEVSTS settled = OutputSettled();
  if (settled != DEV_STS_SUCCESS) return settled;
  char* buffer = scan.szReportCaller;
  const SheetKeys keys = ReadSheetKeys(state->pdatabase);
  // Once the scan thread has ended (or none is left) the queue is taken
  // once more, since the thread queues its last entry before it marks
  // itself ended; then the scan's final word answers.
  bool lastTake = false;
  for (;;) {
    bool correct = false;
    if (keys.Any()) {
      int check;
      // An open sheet is decided by the scan thread's next entry; once the
      // thread has ended nothing more comes, and the sheet is taken as is.
      // A stop arriving lets the scan hand out what it holds: the caller
      // is told to ask again.
      while ((check = queue->CheckEndOfSheetStatus(keys.blScanner, keys.blCheckFlatbed)) == -1 && OutputSheetOpen()) {
        if (DevOutputStopPending()) return DEV_STS_NOIMAGEAVAILABLE;
        DevOutputWait(s_iRecheckMs);
      }
      if (check == -1) check = 0;
      if (check == 1) {
        correct = true;
      } else if (check != 0) {
        OSLOG(OS_LOG_ERROR, "GetOutput: Unexpected status from CheckEndOfSheetStatus() - %d", check);
        return DEV_STS_FAIL;
      }
    }
    OSLOGDBG(OS_LOG_INFO, "imgqueue: GetOutput...");
    int image = 0, sheet = 0, sheetImage = 0;
    const EDEVSTS edevsts =
        queue->Pop(buffer, DEV_REPORT_SIZE, &image, &sheet, &sheetImage, nullptr, nullptr, 0, true);
    if (a_piImages) *a_piImages = image;
    if (a_piSheets) *a_piSheets = sheet;
    if (a_piSheetImages) *a_piSheetImages = sheetImage;
    if (edevsts != DEV_STS_USERINPUT) KeepReportImage(buffer);
    if (correct) MarkEndOfSheet(buffer);
    // A stopped scan's device is given its time again for every entry it
    // handed out.
    if (edevsts != DEV_STS_NOIMAGEAVAILABLE && scan.i64StopQuietUntilMs.load() != 0)
      scan.i64StopQuietUntilMs = OsTimeMonotonicMs() + s_iStopQuietMs;
    switch (edevsts) {
      case DEV_STS_SUCCESS:
        if (scan.iImagesRemaining > 0) scan.iImagesRemaining--;
        StatisticsUpdate(buffer, a_piImages ? image : 0, a_piSheets ? sheet : 0);
        SaveImage(buffer);
        if (a_szReport && a_iSize > 0) {
          COsString::SStrNcpy(a_szReport, (unsigned long)a_iSize, buffer, (unsigned long)a_iSize - 1);
          a_szReport[a_iSize - 1] = 0;
        }
        return DEV_STS_SUCCESS;
      case DEV_STS_DISCONNECTED:
        OSLOGDBG(OS_LOG_INFO, "Getoutput: DEV_STS_DISCONNECTED");
        continue;
      case DEV_STS_ENDOFOUTPUT:
        OSLOGDBG(OS_LOG_INFO, "Getoutput: DEV_STS_ENDOFOUTPUT");
        continue;
      case DEV_STS_NOIMAGEAVAILABLE: {
        EDEVSTS word = DEV_STS_NOIMAGEAVAILABLE;
        switch (OutputWhenEmpty(&word)) {
          case DEV_OUTPUT_OVER:
            if (!lastTake) {
              lastTake = true;
              continue;
            }
            OSLOGDBG(OS_LOG_INFO, "GetOutput: the scan is over...%d", (int)ScanEndedWord());
            return ScanEndedWord();
          case DEV_OUTPUT_ANSWER:
            return word;
          case DEV_OUTPUT_WAIT:
            break;
        }
        // A host's task whose first command polls has waited beside the
        // host's turn before it ran, and finds its entry or its answer; a
        // poll that follows other commands of its task waits here.
        DevOutputWait(s_iAutoScanPollMs);
        continue;
      }
      case DEV_STS_ENDOFSHEET:
        OSLOGDBG(OS_LOG_INFO, "Getoutput: DEV_STS_ENDOFSHEET");
        if (!scan.iUseEndOfSheet) continue;
        return DEV_STS_ENDOFSHEET;
      case DEV_STS_BLANKIMAGE:
        OSLOGDBG(OS_LOG_INFO, "Getoutput: DEV_STS_BLANKIMAGE");
        continue;
      case DEV_STS_USERINPUT:
        OSLOGDBG(OS_LOG_INFO, "Getoutput: DEV_STS_USERINPUT");
        if (a_szReport && a_iSize > 0) {
          COsString::SStrNcpy(a_szReport, (unsigned long)a_iSize, buffer, (unsigned long)a_iSize - 1);
          a_szReport[a_iSize - 1] = 0;
        }
        return DEV_STS_USERINPUT;
      default:
        OSLOGDBG(OS_LOG_INFO, "Getoutput: %d", (int)edevsts);
        return edevsts;
    }
  }
}

bool CDevImpl::GetOutputWouldWait() {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CImgQueue* queue = state->pimgqueueOutput;
  if (!queue || OutputSettled() != DEV_STS_SUCCESS) return false;
  const SheetKeys keys = ReadSheetKeys(state->pdatabase);
  if (keys.Any() && queue->CheckEndOfSheetStatus(keys.blScanner, keys.blCheckFlatbed) == -1 && OutputSheetOpen())
    return !DevOutputStopPending();
  // Entries a caller passes over do not end its wait.
  const EDEVSTS passed[] = {DEV_STS_DISCONNECTED, DEV_STS_ENDOFOUTPUT, DEV_STS_BLANKIMAGE, DEV_STS_ENDOFSHEET};
  if (queue->HoldsOtherThan(passed, scan.iUseEndOfSheet ? 3 : 4)) return false;
  EDEVSTS word = DEV_STS_NOIMAGEAVAILABLE;
  return OutputWhenEmpty(&word) == DEV_OUTPUT_WAIT;
}

EDEVSTS CDevImpl::OutputSettled() {
  DevScanState& scan = m_pstate->scan;
  if (DevOutputArrivedBefore(scan.u64HostScan)) {
    OSLOGDBG(OS_LOG_INFO, "GetOutput: the scan this call came for is over...%d", (int)scan.edevstsBefore);
    return (EDEVSTS)(int)scan.edevstsBefore;
  }
  return scan.blStopGivenUp ? DEV_STS_CANCEL : DEV_STS_SUCCESS;
}

CDevImpl::DevOutputEmpty CDevImpl::OutputWhenEmpty(EDEVSTS* a_pedevsts) {
  DevScanState& scan = m_pstate->scan;
  if (scan.edevstsStop == DEV_STS_DISCONNECTED) {
    OSLOG(OS_LOG_ERROR, "GetOutput: DEV_STS_NOIMAGEAVAILABLE --> DEV_STS_DISCONNECTED");
    *a_pedevsts = DEV_STS_DISCONNECTED;
    return DEV_OUTPUT_ANSWER;
  }
  if (scan.blThreadEnded || !ScanIsScanning()) return DEV_OUTPUT_OVER;
  // A host command that ends the scan or the session waits for this call:
  // it returns, so that it cannot take the next scan's entries.  A stop
  // lets the scan hand out what it holds: the call is told to ask again.
  const bool ending = DevOutputEndPending();
  *a_pedevsts = ending ? DEV_STS_CANCEL : DEV_STS_NOIMAGEAVAILABLE;
  if (ending || DevOutputStopPending()) return DEV_OUTPUT_ANSWER;
  // A device told to stop that hands out nothing more within the bound
  // is given up on: the scan ends for its callers.  An image the scan
  // thread holds meanwhile is waited for as any entry.
  if (StopQuietOver(scan) && GiveUpStoppedScan(scan, m_pstate->pimgqueueOutput)) {
    *a_pedevsts = DEV_STS_CANCEL;
    return DEV_OUTPUT_ANSWER;
  }
  // Without an auto scan the caller asks again; a caller being stopped (a
  // GUI's command that goes away) does not wait for an auto scan's next
  // entry either.
  if (!scan.blAutoScan || COsThread::CallerHaltRequested()) return DEV_OUTPUT_ANSWER;
  if (scan.blPaperOnDemand.exchange(false)) ScanThreadSetEvent();
  return DEV_OUTPUT_WAIT;
}

bool CDevImpl::OutputSheetOpen() {
  DevScanState& scan = m_pstate->scan;
  return !scan.blThreadEnded && ScanIsScanning() && !DevOutputEndPending() && !StopQuietOver(scan);
}

EDEVSTS CDevImpl::ScanEndedWord() {
  DevScanState& scan = m_pstate->scan;
  if (scan.edevstsStop == DEV_STS_DISCONNECTED) return DEV_STS_DISCONNECTED;
  return scan.blStopGivenUp ? DEV_STS_CANCEL : (EDEVSTS)(int)scan.edevstsFinal;
}

EDEVSTS CDevImpl::ImageEnd(const char* a_szText, bool a_blDevice, bool a_blZibro) {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  char name[DEV_TEXT_SIZE];
  ImageName(a_szText, name, sizeof name);
  if (a_blDevice) {
    OSLOGDBG(OS_LOG_INFO, "imgqueue: ImageEnd(%s) - isdevice (was already pop'd)", name);
    if (state->pdevdevice) state->pdevdevice->ImageEnd(scan.edbidfirmwareScan, name);
    return DEV_STS_SUCCESS;
  }
  if (a_blZibro) {
    OSLOGDBG(OS_LOG_INFO, "imgqueue: ImageEnd(%s) - iszibro (was already pop'd)", name);
    if (state->pdevzibro) state->pdevzibro->ImageEnd(scan.edbidfirmwareScan, name);
    return DEV_STS_SUCCESS;
  }
  OSLOGDBG(OS_LOG_INFO, "imgqueue: ImageEnd(%s)", name);
  if (!state->pimgqueueImageEnd) return DEV_STS_SUCCESS;
  EDEVSTS edevsts = state->pimgqueueImageEnd->Pop(scan.szImageEnd1, DEV_REPORT_SIZE, nullptr, nullptr, nullptr,
                                                  nullptr, scan.szImageEnd2, DEV_REPORT_SIZE, true);
  if (edevsts == DEV_STS_NOIMAGEAVAILABLE) return DEV_STS_SUCCESS;
  if (edevsts != DEV_STS_SUCCESS && edevsts != DEV_STS_ENDOFOUTPUT) {
    OSLOG(OS_LOG_ERROR, "imgqueue: Status: %d", (int)edevsts);
    OSLOG(OS_LOG_ERROR, "imgqueue: ImageEnd: %s", name);
    OSLOG(OS_LOG_PROGRAM, "imgqueue: Queue had a value other than success for the expected image...");
  }
  char expected[DEV_TEXT_SIZE], source[DEV_TEXT_SIZE];
  ImageName(scan.szImageEnd1, expected, sizeof expected);
  ImageName(scan.szImageEnd2, source, sizeof source);
  if (strcasecmp(name, expected) != 0) {
    OSLOG(OS_LOG_ERROR, "imgqueue: Got: %s", name);
    OSLOG(OS_LOG_ERROR, "imgqueue: Expected: %s", expected);
    OSLOG(OS_LOG_PROGRAM, "imgqueue: User called imageend for the wrong image...");
  }
  CImgQueue* work = state->pimgqueueImageEndScanThread;
  if (state->pdevzibro && state->pdevzibro->IsUsedToScan() && strcasecmp(source, expected) != 0) {
    edevsts = work->Push(DEV_STS_SUCCESS, expected, expected, 0, 0, 0, 0, false, true);
    ScanThreadSetEvent();
  }
  if (edevsts == DEV_STS_ENDOFOUTPUT) {
    work->Push(DEV_STS_ENDOFOUTPUT, source, source, 0, 0, 0, 0, false, true);
    ScanThreadSetEvent();
  }
  return DEV_STS_SUCCESS;
}

void CDevImpl::ScanThreadMarkStarted() {
  {
    std::lock_guard<std::mutex> lock(s_mtxThreadStarted);
    m_pstate->scan.blThreadStarted = true;
  }
  s_cvThreadStarted.notify_all();
}

bool CDevImpl::ScanThreadAwaitStarted(int a_iMilliseconds) {
  const std::atomic<bool>& started = m_pstate->scan.blThreadStarted;
  std::unique_lock<std::mutex> lock(s_mtxThreadStarted);
  return s_cvThreadStarted.wait_for(lock, std::chrono::milliseconds(a_iMilliseconds),
                                    [&started] { return started.load(); });
}

EDEVSTS CDevImpl::ScanRequestStop(EDEVSTOPACTION a_edevstopaction) {
  DevScanState& scan = m_pstate->scan;
  if (!ScanIsScanning()) return DEV_STS_CANCEL;
  ScanThreadAwaitStarted(s_iStopStartWaitMs);
  switch ((int)a_edevstopaction) {
    case 2:
    case 3:
      scan.edevstsStop = (int)a_edevstopaction == 3 ? DEV_STS_DISCONNECTED : DEV_STS_CANCEL;
      ScanThreadSetCommand(OS_THREADCMD_HALT);
      return DEV_STS_SUCCESS;
    case 1:
      if (m_pstate->pdevdevice) m_pstate->pdevdevice->ScanRequestStop(scan.edbidfirmwareScan);
      if (!scan.i64StopQuietUntilMs.load()) scan.i64StopQuietUntilMs = OsTimeMonotonicMs() + s_iStopQuietMs;
      scan.blStopRequest = true;
      scan.edevstsStop = DEV_STS_CANCEL;
      ScanThreadSetEvent();
      return DEV_STS_SUCCESS;
    default:
      OSLOG(OS_LOG_PROGRAM, "Unrecognized a_escnstopaction...%d", (int)a_edevstopaction);
      scan.edevstsStop = DEV_STS_CANCEL;
      return DEV_STS_BADARG;
  }
}

void CDevImpl::ScanEnd() {
  DevImplState* state = m_pstate;
  DevScanState& scan = state->scan;
  CDatabase* database = state->pdatabase;
  std::unique_lock<std::mutex> end(s_mutexScanEnd);
  bool wasScanning = false;
  if (ScanIsScanning()) {
    ScanThreadAwaitStarted(s_iEndStartWaitMs);
    COsSync::SpinLock(&scan.pvThreadLock);
    COsThread* thread = state->posthreadScan;
    state->posthreadScan = nullptr;
    COsSync::SpinUnlock(&scan.pvThreadLock);
    scan.edevstsStop = DEV_STS_CANCEL;
    thread->SetCommand(OS_THREADCMD_HALT, true);
    // A thread that returned has ended even though its state still reads
    // running: its status is what tells.
    const long long deadline = OsTimeMonotonicMs() + s_iThreadEndWaitMs;
    while (thread->GetStatus() == OS_THREADSTATUS_ALIVE && OsTimeMonotonicMs() < deadline)
      thread->AwaitGone(s_iStartPollMs);
    if (thread->GetStatus() == OS_THREADSTATUS_ALIVE) OSLOG(OS_LOG_PROGRAM, "scan thread won't die, exiting anyways...");
    // The wait above was the end's: an ended thread is joined, one still
    // inside a device call is left behind at once.
    thread->Stop(false, 0);
    ScanThreadSetAside(thread);
    wasScanning = true;
  }
  scan.blThreadStarted = false;
  if (state->pdevdevice) {
    ScanOtherHalfNotification(false);
    state->pdevdevice->ScanEnd(scan.edbidfirmwareScan ? scan.edbidfirmwareScan : DB_FIRMWARE_ADF, wasScanning, false);
  }
  if (state->pdevzibro && state->pdevzibro->IsUsedToScan()) state->pdevzibro->ScanEnd(scan.edbidfirmwareScan, wasScanning);
  scan.iImagesRemaining = 0;
  for (CImgQueue* queue : {state->pimgqueueOutput, state->pimgqueueImageEnd, state->pimgqueueImageEndScanThread,
                           state->pimgqueueDeviceManagerScanThread})
    if (queue) queue->ResetAll();
  end.unlock();
  if (!wasScanning) return;
  if (database->IsIdSupported(DB_ID_IMAGEADDRESS))
    OSLOGDBG(OS_LOG_INFO, "DB_ID_IMAGEADDRESSSCANNER...%s", database->GetCurrentStringFromId(DB_ID_IMAGEADDRESSSCANNER));
  if (database->IsIdSupported(DB_ID_INDEXINGDOCUMENT))
    OSLOGDBG(OS_LOG_INFO, "DB_ID_INDEXINGDOCUMENT...%ld", (long)database->GetCurrentLongFromId(DB_ID_INDEXINGDOCUMENT));
  if (database->IsIdSupported(DB_ID_INDEXINGSHEET))
    OSLOGDBG(OS_LOG_INFO, "DB_ID_INDEXINGSHEET...%ld", (long)database->GetCurrentLongFromId(DB_ID_INDEXINGSHEET));
  if (state->pdevdata) state->pdevdata->UpdateDeviceXml(scan.edbidfirmwareScan, database, state->pdev);
}

// A copy of a delivered image for diagnosis, named after its image id.
void CDevImpl::SaveImage(const char* a_szReport) {
  DevScanState& scan = m_pstate->scan;
  if (!scan.blAppCopy || !m_pstate->posimage || !a_szReport) return;
  char id[64];
  if (!COsXml::GetContent(a_szReport, "<imageid>", "</imageid>", id, sizeof id, false) || !OsFileIsSafeComponent(id)) {
    OSLOG(OS_LOG_ERROR, "SaveImage: the image id is not a file name...");
    return;
  }
  char path[OS_PATH_SIZE];
  COsString::SStrPrintf(path, sizeof path, "%s%s", scan.szAppCopyPrefix, id);
  m_pstate->posimage->Create(path, a_szReport, false, false, (EOSIMAGEFILEFORMAT)1, (EOSIMAGEMULTIPAGE)0, true,
                             false, 0, nullptr, nullptr, nullptr, false);
}

int CDevImpl::ScanIsFeederLoaded(bool a_blAboutToScan) {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  if (!database->ConfigEnumExists("papersource", "adf", DB_CONFIG_TARGET_SCANNER)) return 1;
  if (state->blAdfToFlatbed.exchange(false)) return 1;
  if (database->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER) &&
      !(!state->scan.blImagesOutput && ScanIsScanning() &&
        database->ConfigExists("prompttostart", DB_CONFIG_TARGET_SCANNER))) {
    const char* force = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_FEEDERLOADED) : nullptr;
    if (!force || strtol(force, nullptr, 0) != 0) {
      const int loaded = ScanGetCurrentFeederLoaded();
      return loaded ? loaded : 1;
    }
  }
  // A TWAIN host in state 5 that only asks (no scan runs, none is about to
  // begin) is told the feeder is empty.
  if (!a_blAboutToScan && !ScanIsScanning() && g_poslog && g_poslog->GetIsTWAIN() && g_poslog->GetDsState() == 5)
    return 1;
  return 2;
}

int CDevImpl::ScanGetOutputImageCount() {
  CDatabase* database = m_pstate->pdatabase;
  if (ScanIsPreview()) {
    if (database->GetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE) == 1) return 2;
    return database->GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == 1 ? 4 : 2;
  }
  int transfers = 0, pages = 0;
  if (database->TestDbState(DB_STATE_PREVIEW)) {
    transfers = database->GetCurrentLongFromId(DB_ID_XFERCOUNT);
  } else if (!database->TestDbState(DB_STATE_SCAN)) {
    transfers = database->GetCurrentLongFromId(DB_ID_XFERCOUNT);
    pages = database->GetCurrentLongFromId(DB_ID_PAGECOUNT);
  }
  if (transfers == 0 && pages == 0) return 0;
  if (transfers > 0) return transfers;
  if (pages < 1) return -1;
  return database->GetOutputImageCountGivenPageCount(pages);
}

int CDevImpl::ScanImageCountRemaining() {
  const int remaining = m_pstate->scan.iImagesRemaining;
  return remaining < 0 ? -1 : remaining;
}

bool CDevImpl::ScanIsDiscardBlankImage() { return m_pstate->scan.blBlankDiscarded; }
