// The GUI's buttons: scan, preview, cancel, OK and cancel of the settings,
// the end of a preview image, the answers to dialogs and messages, and the
// GUI's ready and visible reports.
#include <cstring>
#include <mutex>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguiindicators.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmlrelay.h"

namespace {

const int kPreviewModeOff = 1;
// Compared with DB_ID_PREVIEWIMAGEACQUIRE, and stored there when the GUI asks for the preview
// image to be acquired.
const int kOn = 2;
const unsigned long kStatusReplySize = 256;
const unsigned long kAnswerSize = 512;

// The image end the GUI sent while its preview still ran: it waits for
// the preview's end instead of holding the reader.
std::mutex s_mutexImageEnd;

bool SettingIs(CDatabase* a_pdatabase, EDBID a_edbid, int a_iValue) { return DrvGuiIndicators{a_pdatabase}.Is(a_edbid, a_iValue); }

// Without a database the write is dropped, so callers need no check of their own.
void SetSetting(CDatabase* a_pdatabase, EDBID a_edbid, int a_iValue) {
  if (a_pdatabase) a_pdatabase->SetCurrentLongFromId(a_edbid, a_iValue, false);
}

// The ECDO learning of the flatbed previews with its own attributes.
bool FlatbedLearning(CDatabase* a_pdatabase) {
  // A null database gives false here, so a caller may use its pointer unchecked once this has
  // returned true.
  return a_pdatabase && a_pdatabase->TestDbState(DB_STATE_ECDOLEARN) && a_pdatabase->Find(DB_ID_FIRMWARE) &&
         a_pdatabase->GetFirmware() == DB_FIRMWARE_FLATBED;
}

// From the task's root down to its first command element.
bool FirstCommand(COsXml* a_posxml) { return a_posxml->NodeRewind() == OS_STS_SUCCESS && a_posxml->NodeChild() == OS_STS_SUCCESS; }

}  // namespace

// Looks through the direct children of the current node and puts the cursor back, so several names
// can be looked up one after another from the same node. With two button children, "ok" then "no",
// a_blLast true yields "no" and false yields "ok". The buffer must hold at least one byte.
bool DrvGuiChildContent(COsXml* a_posxml, const char* a_szName, char* a_szValue, int a_iSize, bool a_blLast) {
  a_szValue[0] = 0;
  bool found = false;
  a_posxml->NodePush();
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[64] = "";
    if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS || strcmp(name, a_szName) != 0) continue;
    // The result says that the element exists, not that its content could be read: an element
    // whose content does not fit gives true and an empty value.
    found = true;
    // A content that does not fit is not read at all.
    if (a_posxml->NodeGetContent(a_szValue, a_iSize) != OS_STS_SUCCESS) a_szValue[0] = 0;
    if (!a_blLast) break;
  }
  a_posxml->NodePop();
  return found;
}

// The image report's elements are written again, never handed on as they
// came; a report that cannot be read is left out.
void CDrvGuiImpl::CmdReportImage(char* a_szReply, unsigned long a_u32Size, const char* a_szReportImage) {
  if (!a_szReportImage || !a_szReportImage[0]) {
    OSLOG(OS_LOG_ERROR, "a_szReportImage is null...");
    return;
  }
  COsXmlRelay report("the image report");
  if (!report.Read(a_szReportImage)) return;
  const std::string element = "\t<reportimage>\n" + report.Text(2) + "\t</reportimage>\n";
  // The element is appended to what the reply already holds, so this call belongs between
  // TaskBegin and TaskEnd.
  COsString::SStrCat(a_szReply, a_u32Size, element.c_str());
}

// Tells the GUI to drop its preview image.
void CDrvGuiImpl::SendBlankImageReport() {
  // The message is built in a buffer of its own, not in the shared szReply, and carries task id 0
  // instead of a request's id. Both callers hold mutexPreviewReply around it, so a preview answer
  // cannot be sent in the middle.
  char reply[kAnswerSize];
  TaskBegin(reply, sizeof reply, 0);
  COsString::SStrCat(reply, sizeof reply, "\t<reportimage>\n\t\t<imagesize>0</imagesize>\n\t</reportimage>\n");
  TaskEnd(reply, sizeof reply);
  SendToGui(reply, __FILE__, __LINE__);
}

EOSSTS CDrvGuiImpl::DispatcherRequestScan(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  // A press while a scan or preview is already marked as requested is answered with success and
  // starts nothing.
  if (st->blRequestScanPressed || st->blRequestPreviewPressed) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  st->blRequestScanPressed = true;
  // The GUI gets its answer before the scan begins, so that answer says only that the request was
  // taken. The outcome of ScanBegin goes to the caller as the return value.
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  // Each preview pass sets this to 0, so a scan has to set it back to 1 before it begins.
  if (st->pdatabase) st->pdatabase->ConfigSetNumber("useendofsheet", 1, DB_CONFIG_TARGET_SCANNER);
  const EOSSTS sts = st->pdriver ? st->pdriver->ScanBegin(DRV_SCANTYPE_SCAN, false) : OS_STS_FAIL;
  if (st->pdev) st->pdev->AllowNotifyImageAvailable(true);
  return sts;
}

void CDrvGuiImpl::PreviewAnswer(long long a_i64TaskId, EDRVSTS a_edrvsts, const char* a_szReportImage) {
  DrvGuiState* st = m_pstate;
  // szReply is shared, so the lock covers building and sending: a second answer cannot overwrite
  // the buffer before the first has gone out.
  std::lock_guard<std::mutex> lock(st->mutexPreviewReply);
  TaskBegin(st->szReply, sizeof st->szReply, a_i64TaskId);
  CmdStatus(st->szReply, sizeof st->szReply, a_edrvsts);
  if (a_szReportImage) CmdReportImage(st->szReply, sizeof st->szReply, a_szReportImage);
  TaskEnd(st->szReply, sizeof st->szReply);
  SendToGui(st->szReply, __FILE__, __LINE__);
}

// The blank image report when images were acquired, then the answer.
void CDrvGuiImpl::PreviewBlankAndAnswer(long long a_i64TaskId, EDRVSTS a_edrvsts) {
  DrvGuiState* st = m_pstate;
  {
    // The inner block frees the lock before PreviewAnswer is called. PreviewAnswer takes the same
    // std::mutex, which is not recursive, so calling it from inside the block would deadlock.
    std::lock_guard<std::mutex> lock(st->mutexPreviewReply);
    if (SettingIs(st->pdatabase, DB_ID_PREVIEWIMAGEACQUIRE, kOn)) {
      SetSetting(st->pdatabase, DB_ID_PREVIEWMODE, kPreviewModeOff);
      SendBlankImageReport();
    }
  }
  PreviewAnswer(a_i64TaskId, a_edrvsts, nullptr);
}

void CDrvGuiImpl::PreviewScanEnding(bool a_blImageSent, bool a_blAcquire) {
  DrvGuiState* st = m_pstate;
  // Once an image has gone to the GUI, the scan stays open until the GUI's image end arrives, and
  // ImageEndNow then makes the ScanEnd call. Only a preview that sent no image is ended here.
  if (a_blImageSent) return;
  if (a_blAcquire) SetSetting(st->pdatabase, DB_ID_PREVIEWMODE, kPreviewModeOff);
  if (st->pdriver) st->pdriver->ScanEnd(true, false);
}

// Runs a whole preview before it returns: it reads the options, lets PreviewPass scan and answer
// the GUI, then undoes the preview states and handles an image end that came meanwhile.
EOSSTS CDrvGuiImpl::DispatcherRequestPreview(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (st->blRequestScanPressed || st->blRequestPreviewPressed) {
    PreviewAnswer(a_i64TaskId, DRV_STS_SUCCESS, nullptr);
    return OS_STS_SUCCESS;
  }
  st->blRequestPreviewPressed = true;
  // The message that asked for this preview: a cancel after it counts.
  const unsigned long long requestSeq = st->u64TaskSeq;
  if (FlatbedLearning(db)) db->SetDbState(DB_STATE_PREVIEW);
  if (db) db->SetWindow((EDBID_WINDOW)0);
  bool acquire = true;
  if (a_posxml) {
    a_posxml->NodePush();
    char name[64] = "", value[512] = "";
    // Only the first child is tested for this name. Without it acquire stays true and the stored
    // setting is left alone.
    if (a_posxml->NodeChild() == OS_STS_SUCCESS && a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS &&
        !strcmp(name, "previewimageacquire")) {
      a_posxml->NodeGetContent(value, sizeof value);
      // Anything but the exact word "false" counts as yes. A "false" does not write the setting;
      // it only keeps PreviewScanEnding from switching the preview mode off.
      acquire = strcmp(value, "false") != 0;
      if (acquire) SetSetting(db, DB_ID_PREVIEWIMAGEACQUIRE, kOn);
    }
    a_posxml->NodePop();
    char ecdo[512] = "";
    // The search starts at the command element again because the cursor was popped just before, so
    // the ecdo element may stand at any place among the children.
    DrvGuiChildContent(a_posxml, "ecdo", ecdo, sizeof ecdo, false);
    DbEcdoCustomSettings* settings = db && ecdo[0] ? db->GetEcdoCustomSettings() : nullptr;
    if (settings) COsString::SStrCpy(settings->szEcdo, sizeof settings->szEcdo, ecdo);
  }
  const EOSSTS last = PreviewPass(a_i64TaskId, acquire, requestSeq);
  // PreviewPass hands device statuses through as EOSSTS, hence the cast. After a disconnect the
  // scanning dialog is not cleared here.
  if (last != (EOSSTS)DEV_STS_DISCONNECTED) MessageManagerClear(DEV_DLG_SCANNING);
  bool imageEnd = false;
  long long imageEndId = 0;
  {
    // The pressed flag is cleared and the pending image end taken in one locked step.
    // DispatcherImageEnd tests the flag under the same lock, so an image end is either found here
    // or sees the flag cleared and runs at once; between two separate steps one could be lost.
    std::lock_guard<std::mutex> lock(s_mutexImageEnd);
    st->blRequestPreviewPressed = false;
    imageEnd = m_blImageEndPending;
    imageEndId = m_i64ImageEndId;
    m_blImageEndPending = false;
  }
  if (FlatbedLearning(db)) db->ClearDbState(DB_STATE_PREVIEW);
  if (db) db->ClearDbState(DB_STATE_PREVIEWRESCAN);
  // Takes back the SkipSendingEvent(true) that each pass sets.
  if (st->pdev) st->pdev->SkipSendingEvent(false);
  // Runs after the lock is released, so the reader thread is not held up while the scan is ended
  // and the answer sent.
  if (imageEnd) ImageEndNow(imageEndId);
  return OS_STS_SUCCESS;
}

// The scan start clears the cancel flag: a cancel that came after the
// request but before the scan began is known by its message's number.  A
// stopping GUI ends the preview too, so that its dispatcher can stop.
bool CDrvGuiImpl::PreviewCancelled(unsigned long long a_u64RequestSeq) {
  DrvGuiState* st = m_pstate;
  // For a preview asked for by message 7, a cancel with number 8 counts even if the scan start has
  // cleared the flag, while an older cancel with number 5 does not.
  return st->blRequestCancelPressed || st->u64CancelSeq > a_u64RequestSeq || st->blGuiStopping;
}

// The passes of one preview; the last result seen.
EOSSTS CDrvGuiImpl::PreviewPass(long long a_i64TaskId, bool a_blAcquire, unsigned long long a_u64RequestSeq) {
  // Each round of the outer loop is one scan from ScanBegin on; the inner loop fetches until that
  // scan ends or fails. imageSent lives across the rounds, so the GUI gets one image even when a
  // second pass follows.
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  CDriver* driver = st->pdriver;
  bool fromFlatbed = false, imageSent = false;
  for (;;) {
    if (db) db->ConfigSetNumber("useendofsheet", 0, DB_CONFIG_TARGET_SCANNER);
    if (st->pdev) st->pdev->SkipSendingEvent(true);
    // A missing driver is treated like a failed start, which is why the code below uses the
    // pointer unchecked.
    if (!driver || driver->ScanBegin(DRV_SCANTYPE_PREVIEW, fromFlatbed) != OS_STS_SUCCESS) {
      PreviewAnswer(a_i64TaskId, DRV_STS_FAIL, nullptr);
      PreviewScanEnding(imageSent, a_blAcquire);
      return OS_STS_FAIL;
    }
    bool nextFromFlatbed = false;
    for (;;) {
      // A fetch may wait for the device: none starts once cancelled.  The
      // scan thread's end is read before the fetch: a fetch that then
      // finds nothing finds nothing ever after.
      EDEVSTS sts = DEV_STS_CANCEL;
      const bool ended = !st->pdev || st->pdev->ScanThreadEnded();
      if (!PreviewCancelled(a_u64RequestSeq))
        sts = driver->GetOutput(st->szImageReport, sizeof st->szImageReport, nullptr, nullptr, nullptr);
      // Asked a second time because a cancel can arrive while GetOutput is waiting. Whatever the
      // fetch returned is then replaced by the cancel status.
      if (PreviewCancelled(a_u64RequestSeq)) {
        OSLOGDBG(OS_LOG_INFO, "Preview canceled...telling the GUI...");
        sts = DEV_STS_CANCEL;
      }
      if (sts == DEV_STS_SUCCESS) {
        // Later images are fetched but not sent; the loop goes on so that the scan reaches its end
        // of job.
        if (imageSent) continue;
        if (PreviewSkipsImage()) continue;
        PreviewAnswer(a_i64TaskId, DRV_STS_SUCCESS, st->szImageReport);
        imageSent = true;
        st->blScanIdle = false;
        continue;
      }
      if ((sts == DEV_STS_BUSY || sts == DEV_STS_NOIMAGEAVAILABLE) && ended) {
        // A scan that ended without its end of job (the device refused it,
        // or another caller took the end) fails the preview.
        OSLOG(OS_LOG_ERROR, "Preview: the scan ended without its end...%d", (int)sts);
        sts = DEV_STS_FAIL;
      }
      // The scan thread was still running when ended was read. If it stops during the fetch or the
      // sleep, the next round reads ended as true and fetches once more before the preview is
      // failed, so a late image or end of job is still picked up.
      if (sts == DEV_STS_BUSY || sts == DEV_STS_NOIMAGEAVAILABLE) {
        COsTime::Sleep(100);
        continue;
      }
      if (sts == DEV_STS_ENDOFSHEET) continue;
      if (sts == DEV_STS_CANCEL) {
        OSLOGDBG(OS_LOG_INFO, "GetImage cancelled...");
        // A cancel is what the user asked for, so the request is answered with success, as is a
        // disconnect below; other errors are answered with DRV_STS_FAIL.
        PreviewBlankAndAnswer(a_i64TaskId, DRV_STS_SUCCESS);
        // DispatcherRequestScanCancel acts only when it finds this flag clear. Left set, it would
        // make the next cancel be answered without stopping anything.
        st->blRequestCancelPressed = false;
        PreviewScanEnding(imageSent, a_blAcquire);
        return (EOSSTS)sts;
      }
      if (sts == DEV_STS_DISCONNECTED) {
        OSLOG(OS_LOG_ERROR, "GetImage disconnected...");
        PreviewBlankAndAnswer(a_i64TaskId, DRV_STS_SUCCESS);
        PreviewScanEnding(imageSent, a_blAcquire);
        return (EOSSTS)sts;
      }
      // True for ADF firmware with the paper source setting at 1, unless the configuration has
      // paperdetectable without prompttostart. With both entries present, the flatbed can still be
      // tried.
      const bool feederTriesFlatbed =
          !(db && db->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER) &&
            !db->ConfigExists("prompttostart", DB_CONFIG_TARGET_SCANNER)) &&
          SettingIs(db, DB_ID_PAPERSOURCE, 1) && db->GetFirmware() == DB_FIRMWARE_ADF;
      if (sts == DEV_STS_ENDOFJOB) {
        // No answer is sent yet when the flatbed may follow; the code after the loop decides
        // whether another pass runs or the preview has failed.
        if (feederTriesFlatbed)
          nextFromFlatbed = true;
        else
          PreviewAnswer(a_i64TaskId, DRV_STS_SUCCESS, nullptr);
        break;
      }
      // An empty feeder is no error while the flatbed can still be tried. In other cases this
      // status falls through to the failure below.
      if (sts == DEV_STS_NOMEDIA && feederTriesFlatbed) {
        nextFromFlatbed = true;
        break;
      }
      OSLOG(OS_LOG_ERROR, "GetImage failed...");
      PreviewBlankAndAnswer(a_i64TaskId, DRV_STS_FAIL);
      PreviewScanEnding(imageSent, a_blAcquire);
      return (EOSSTS)sts;
    }
    if (driver->NeedRescanFromFlatbed()) {
      // The finished pass is ended on the device before the outer loop begins a new scan. That
      // scan uses the flatbed only if this pass set nextFromFlatbed; otherwise it begins with
      // false again.
      if (st->pdev) st->pdev->ScanEnd();
      fromFlatbed = nextFromFlatbed;
      OSLOGDBG(OS_LOG_INFO, "Preview: a pass from the flatbed...%d", (int)fromFlatbed);
      continue;
    }
    // Reached when no further pass is needed. The GUI is told of the failure, although the return
    // value stays OS_STS_SUCCESS.
    if (!imageSent) {
      PreviewAnswer(a_i64TaskId, DRV_STS_FAIL, nullptr);
      PreviewScanEnding(false, a_blAcquire);
    }
    return OS_STS_SUCCESS;
  }
}

// An image of another camera than the preview's window is released.
bool CDrvGuiImpl::PreviewSkipsImage() {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  // Images are filtered only while the acquire setting is on and no ECDO learning runs; otherwise
  // the first image is taken, whatever its camera.
  if (!SettingIs(db, DB_ID_PREVIEWIMAGEACQUIRE, kOn) || db->TestDbState(DB_STATE_ECDOLEARN)) return false;
  char camera[64] = "", format[64] = "";
  COsXml::GetContent(st->szImageReport, "<cameratype>", "</cameratype>", camera, sizeof camera, true);
  COsXml::GetContent(st->szImageReport, "<imageformat>", "</imageformat>", format, sizeof format, true);
  // A camera name with "rear" anywhere in it counts as rear and every other one as front; only the
  // exact format "bw" counts as bitonal. So "rear" with "bw" gives DB_BIN_BITONAL_REAR, and "rear"
  // with another format gives DB_BIN_COLOR_REAR.
  const bool rear = strstr(camera, "rear") != nullptr;
  const bool bw = !strcmp(format, "bw");
  const EDBBIN bin = rear ? (bw ? DB_BIN_BITONAL_REAR : DB_BIN_COLOR_REAR) : (bw ? DB_BIN_BITONAL_FRONT : DB_BIN_COLOR_FRONT);
  // While KeepStampingPreviewImageRear holds, the side alone decides: front images are skipped and
  // the window's bin is not compared.
  const bool skip = db->KeepStampingPreviewImageRear() ? !rear : bin != CDatabase::GetBinFromWindowBin(db->GetWindowBin());
  if (skip && st->pdev) st->pdev->ImageEnd(st->szImageReport);
  return skip;
}

EOSSTS CDrvGuiImpl::DispatcherRequestPreviewCancel(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  SetSetting(st->pdatabase, DB_ID_PREVIEWMODE, kPreviewModeOff);
  // Unlike the scan cancel, this raises no cancel flag and sends no blank image; it ends the scan
  // on the device and then answers.
  if (st->pdev) st->pdev->ScanEnd();
  return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
}

EOSSTS CDrvGuiImpl::DispatcherRequestScanCancel(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  SetSetting(st->pdatabase, DB_ID_PREVIEWMODE, kPreviewModeOff);
  // The exchange tests and sets in one step, so of several cancels only the first goes on. The
  // others are just answered until the flag is cleared.
  if (st->blRequestCancelPressed.exchange(true)) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  if (st->pdriver) st->pdriver->SetGotImage(true);
  {
    // Held over both messages, so that no preview answer can come between the blank report and the
    // status.
    std::lock_guard<std::mutex> lock(st->mutexPreviewReply);
    SendBlankImageReport();
    CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  }
  // The canceling text is sent only if the scanning dialog is marked as shown.
  if (st->ablDialogShown[DRV_GUIDIALOG_SCANNING])
    MessageManager(DEV_DLG_SCANNING, DEV_MSG_CANCELING, nullptr, 0, DEV_BUTTONS_NONE, nullptr);
  if (st->pdev) st->pdev->ScanRequestStop(DEV_STOPACTION_STOPFEEDER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherRequestOk(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  // Repeated presses are only answered. The flag stays set after a successful OK and is cleared
  // below only when the device cannot be opened again.
  if (st->blRequestOkPressed.exchange(true)) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  SetSetting(st->pdatabase, DB_ID_PREVIEWMODE, kPreviewModeOff);
  const EDEVSTS sts = st->pdev ? st->pdev->SetAttributes(true, false) : DEV_STS_SUCCESS;
  if (sts == DEV_STS_DISCONNECTED) {
    // pdev needs no check here: without a device the status above is DEV_STS_SUCCESS.
    st->pdev->ResourceEnd();
    if (st->pdev->ResourceBegin(true) != DEV_STS_SUCCESS) {
      // Answered before the message box, so the GUI's request is not left open while the user
      // reads it. The flag is cleared first as well, so that OK can be pressed again.
      CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
      st->blRequestOkPressed = false;
      const char* busy = st->pdatabase ? st->pdatabase->LabelGet("messagebusy", "scanner is busy...", -1) : nullptr;
      MessageManagerAndWaitForOk(DEV_DLG_MESSAGE, DEV_MSG_ERRORBOX, busy ? busy : "scanner is busy...");
      return OS_STS_SUCCESS;
    }
  }
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  COsTime::Sleep(100);
  if (st->pdev) st->pdev->SetDriverEvent(DEV_EVENT_UIBUTTON, "ok");
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherRequestCancel(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  SetSetting(st->pdatabase, DB_ID_PREVIEWMODE, kPreviewModeOff);
  if (st->pdatabase) st->pdatabase->RestoreAll();
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  if (st->pdev) {
    // The event goes out after the settings are restored and the GUI has its answer.
    st->pdev->SetDriverEvent(DEV_EVENT_UIBUTTON, "cancel");
    // The counterpart of the true set in DispatcherRequestScan.
    st->pdev->AllowNotifyImageAvailable(false);
  }
  return OS_STS_SUCCESS;
}

// On the reader thread the image end must not wait for a running preview:
// it is left for the preview's end.
EOSSTS CDrvGuiImpl::DispatcherImageEnd(COsXml*, long long a_i64TaskId) {
  {
    std::lock_guard<std::mutex> lock(s_mutexImageEnd);
    if (m_pstate->blRequestPreviewPressed) {
      m_blImageEndPending = true;
      // The id is kept because the GUI's answer is still owed: ImageEndNow sends it once the
      // preview is over.
      m_i64ImageEndId = a_i64TaskId;
      return OS_STS_SUCCESS;
    }
  }
  ImageEndNow(a_i64TaskId);
  return OS_STS_SUCCESS;
}

void CDrvGuiImpl::ImageEndNow(long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  MessageManagerClear(DEV_DLG_SCANNING);
  // This is the ScanEnd call that PreviewScanEnding leaves out when an image was sent.
  if (st->pdriver) st->pdriver->ScanEnd(true, false);
  if (FlatbedLearning(st->pdatabase)) st->pdatabase->ClearDbState(DB_STATE_PREVIEW);
  // A local buffer keeps this answer clear of szReply, so mutexPreviewReply is not needed.
  char reply[kStatusReplySize];
  TaskBegin(reply, sizeof reply, a_i64TaskId);
  CmdStatus(reply, sizeof reply, DRV_STS_SUCCESS);
  TaskEnd(reply, sizeof reply);
  SendToGui(reply, __FILE__, __LINE__);
}

void CDrvGuiImpl::SetAnswerFlags(const char* a_szButton) {
  DrvGuiState* st = m_pstate;
  // An answer that is still queued is only logged; the new one is set beside it and the old flag
  // is not cleared.
  if (st->blRequestInfoOkPressed || st->blRequestInfoCancelPressed || st->blRequestInfoYesPressed ||
      st->blRequestInfoNoPressed)
    OSLOG(OS_LOG_ERROR, "Info button press when we aleady have one in the queue...ok:%d cancel:%d yes:%d no:%d",
          (int)st->blRequestInfoOkPressed.load(), (int)st->blRequestInfoCancelPressed.load(),
          (int)st->blRequestInfoYesPressed.load(), (int)st->blRequestInfoNoPressed.load());
  if (!strcmp(a_szButton, "ok")) {
    st->blRequestInfoOkPressed = true;
  } else if (!strcmp(a_szButton, "cancel")) {
    st->blRequestInfoCancelPressed = true;
  } else if (!strcmp(a_szButton, "yes")) {
    st->blRequestInfoYesPressed = true;
  } else if (!strcmp(a_szButton, "no")) {
    st->blRequestInfoNoPressed = true;
  } else {
    OSLOG(OS_LOG_ERROR, "Unrecognized button...<%s>", a_szButton);
    // For an unknown word all four flags are raised, so a wait for any one of these answers is
    // satisfied.
    st->blRequestInfoOkPressed = st->blRequestInfoCancelPressed = st->blRequestInfoYesPressed =
        st->blRequestInfoNoPressed = true;
  }
}

EOSSTS CDrvGuiImpl::DispatcherDialogCleared(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  char button[512] = "", type[512] = "";
  // The reader hands the task's root, the dispatcher the command element.
  char name[64] = "";
  const bool root = a_posxml && a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && !strcmp(name, "task");
  if (a_posxml && (!root || FirstCommand(a_posxml))) {
    // The last button and dialogtype elements win here, whereas DispatcherMessageCleared takes the
    // first button.
    DrvGuiChildContent(a_posxml, "button", button, sizeof button, true);
    DrvGuiChildContent(a_posxml, "dialogtype", type, sizeof type, true);
  }
  static const struct {
    const char* szWord;
    int iFlag;
  } s_aDialog[] = {{"calibrate", DRV_GUIDIALOG_CALIBRATE},
                   {"diagnostic", DRV_GUIDIALOG_DIAGNOSTIC},
                   {"firmwaredownload", DRV_GUIDIALOG_FIRMWAREDOWNLOAD},
                   {"powerup", DRV_GUIDIALOG_POWERUP},
                   {"scanning", DRV_GUIDIALOG_SCANNING},
                   {"deviceselection", DRV_GUIDIALOG_DEVICESELECTION},
                   {"message", -1}};
  bool known = false;
  for (const auto& dialog : s_aDialog) {
    if (strcmp(type, dialog.szWord) != 0) continue;
    // The message type has -1 because it has no entry in ablDialogShown; it is listed so that it
    // is not logged as unexpected.
    if (dialog.iFlag >= 0) st->ablDialogShown[dialog.iFlag] = false;
    known = true;
  }
  if (!known) OSLOG(OS_LOG_ERROR, "Unexpected dialog...<%s>", type);
  SetAnswerFlags(button);
  // Signalled last, so that whoever wakes finds the dialog and answer flags already set.
  SignalGui();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherMessageCleared(COsXml* a_posxml, long long a_i64TaskId) {
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  char button[512] = "";
  bool found = false;
  if (a_posxml && FirstCommand(a_posxml)) {
    // Once a button is found the condition stops the loop, so later buttons are ignored.
    for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS && !found; more = a_posxml->NodeSibling()) {
      char name[64] = "";
      if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS || strcmp(name, "button") != 0) continue;
      a_posxml->NodeGetContent(button, sizeof button);
      found = true;
    }
  }
  if (!found) {
    OSLOG(OS_LOG_ERROR, "No button named...");
    // A missing button still leads to SetAnswerFlags and the signal below.
    SetAnswerFlags("");
  } else {
    SetAnswerFlags(button);
  }
  SignalGui();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherUiReady(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  st->blUiReady = true;
  // Both the ready flag and the start state are set before the signal, so a woken waiter sees them
  // together.
  st->u32StartState = DRV_GUISTART_READY;
  SignalGui();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherUiVisible(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  st->blUiVisible = true;
  // Any status but online brings up the offline message; without a device none is shown.
  if (st->pdev && st->pdev->GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE)
    MessageManager(DEV_DLG_SCANNING, DEV_MSG_DEVICEOFFLINE, nullptr, 0, DEV_BUTTONS_NONE, nullptr);
  return OS_STS_SUCCESS;
}
