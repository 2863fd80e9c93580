// The GUI's service pages drive the scanner: calibration, diagnostics,
// firmware download, reset, logs, colour learning, the ECDO custom
// commands and a raw pass-through to the image-processing component.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbnotify.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguireply.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

// These three are compared with the current DB_ID_CALIBRATIONTYPE. A 6 makes the begin handler
// show a message instead of starting the run; a 4 or a 2 makes the end's answer carry the
// magnification values.
const int kLcdContrast = 6;
const int kMagnification = 4;
const int kMechanical = 2;
// Milliseconds slept between two tries for the calibration reply turn; kIdlePollMs is the same for
// the wait on a preview's scan.
const int kTurnPollMs = 10;
const int kIdlePollMs = 100;
const int kErrorTextSize = 256;

// Folds each device status but success into failure, DEV_STS_BUSY included. A handler that accepts
// busy, as the calibration begin does, has to test for it before the status comes here.
EDRVSTS StatusOf(EDEVSTS a_edevsts) { return a_edevsts == DEV_STS_SUCCESS ? DRV_STS_SUCCESS : DRV_STS_FAIL; }

// The reply turn of the calibration commands, which the dispatcher and the
// reader may answer at once: taken in one step, so that two threads never
// both see it free.
class CalibrateTurn {
 public:
  // exchange returns the old value: false means this thread has just taken the turn, true that
  // another holds it and storing true again changed nothing. The turn is not recursive, so a
  // thread that asks twice waits for itself forever.
  explicit CalibrateTurn(std::atomic<bool>* a_pblBusy) : m_pblBusy(a_pblBusy) {
    while (m_pblBusy->exchange(true)) COsTime::Sleep(kTurnPollMs);
  }
  // Gives the turn back on every way out of the scope, so an early return cannot leave the other
  // thread polling.
  ~CalibrateTurn() { *m_pblBusy = false; }

 private:
  // Borrowed: the flag belongs to the bridge's state, which has to outlive the turn.
  std::atomic<bool>* m_pblBusy;
};

}  // namespace

// For commands whose whole answer is a status; those that also report values build their own
// reply.
EOSSTS CDrvGuiImpl::DeviceStatusAnswer(long long a_i64TaskId, EDEVSTS a_edevsts) {
  return CreateUiTaskReportStatus(a_i64TaskId, StatusOf(a_edevsts));
}

// A calibration answer built under the turn, in a buffer of its own: the
// end may be answered on the reader thread while a handler builds here.
EOSSTS CDrvGuiImpl::CalibrateAnswer(long long a_i64TaskId, EDRVSTS a_edrvsts, bool a_blMagnification) {
  DrvGuiState* st = m_pstate;
  CalibrateTurn turn(&st->blCalibrateReplyBusy);
  char* own = static_cast<char*>(OsMemAlloc(DRV_GUI_WORK_SIZE));
  // Without a buffer nothing is sent: the GUI gets no answer to this task, and only the caller
  // learns of it through the return value.
  if (!own) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  DrvGuiReply reply(own, DRV_GUI_WORK_SIZE);
  reply.Begin(a_i64TaskId);
  reply.Status(a_edrvsts);
  // The values are appended to the open reply, so they have to come after Begin and before End
  // closes the task.
  if (a_blMagnification) CmdReportValuesMag(&reply);
  reply.End();
  // The turn is still held here, so the sending is covered as well as the building; it ends only
  // when the function returns.
  const EOSSTS sts = SendToGui(own, __FILE__, __LINE__);
  OsMemFree(own);
  return sts;
}

EOSSTS CDrvGuiImpl::DispatcherCalibrateBegin(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDev* dev = st->pdev;
  st->blCalibrateReplyBusy = false;
  if (!dev) return CalibrateAnswer(a_i64TaskId, DRV_STS_FAIL, false);
  if (dev->CalibrateBegin() == DEV_STS_SUCCESS) {
    // Any type but 6, or no database to ask, starts the run at once. Type 6 only puts up a message
    // with OK and Cancel, and this handler does not start the run.
    if (!st->pdatabase || st->pdatabase->GetCurrentLongFromId(DB_ID_CALIBRATIONTYPE) != kLcdContrast) {
      dev->CalibrateRun();
    } else {
      char text[] = "messagecalibratinglcdcontrast";
      dev->MessageProc(DEV_DLG_CALIBRATE, DEV_MSG_CALIBRATING, text, 0, DEV_BUTTONS_OKCANCEL);
    }
  }
  // The answer rests on the status read here, not on what the begin or run calls returned. Busy
  // counts as success, because a calibration still under way has begun properly.
  const EDEVSTS status = dev->GetCalibrateStatus();
  return CalibrateAnswer(a_i64TaskId, status == DEV_STS_SUCCESS || status == DEV_STS_BUSY ? DRV_STS_SUCCESS : DRV_STS_FAIL,
                         false);
}

EOSSTS CDrvGuiImpl::DispatcherCalibrateRun(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  return CalibrateAnswer(a_i64TaskId, dev ? StatusOf(dev->CalibrateRun()) : DRV_STS_FAIL, false);
}

EOSSTS CDrvGuiImpl::DispatcherCalibrateEnd(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  const EDRVSTS sts = st->pdev ? StatusOf(st->pdev->CalibrateEnd()) : DRV_STS_FAIL;
  // Without a database the type is 0, which matches neither 4 nor 2, so the answer then carries
  // the status alone.
  const int type = st->pdatabase ? st->pdatabase->GetCurrentLongFromId(DB_ID_CALIBRATIONTYPE) : 0;
  return CalibrateAnswer(a_i64TaskId, sts, type == kMagnification || type == kMechanical);
}

EOSSTS CDrvGuiImpl::DispatcherCalibrateReset(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  // The magnification values go along whatever the type and whether or not the reset succeeded.
  return CalibrateAnswer(a_i64TaskId, dev ? StatusOf(dev->CalibrateReset()) : DRV_STS_FAIL, true);
}

// The status with every value and access, as the diagnostics answer.
static EOSSTS StatusAndAll(CDrvGuiImpl* a_pgui, long long a_i64TaskId, EDRVSTS a_edrvsts) {
  // Uses the handlers' shared reply buffer, so it belongs on the dispatcher's thread. The reports
  // are added after a failure too, so the GUI's view is refreshed either way.
  DrvGuiReply reply = a_pgui->Reply();
  reply.Begin(a_i64TaskId);
  reply.Status(a_edrvsts);
  a_pgui->CmdReportValues(&reply, DRV_REPORT_ALL, nullptr, false);
  a_pgui->CmdReportAccesses(&reply, nullptr, false);
  reply.End();
  return a_pgui->SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherDiagnosticBegin(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  return StatusAndAll(this, a_i64TaskId, dev ? StatusOf(dev->DiagnosticBegin(false)) : DRV_STS_FAIL);
}

EOSSTS CDrvGuiImpl::DispatcherDiagnosticRun(COsXml* a_posxml, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  // Both start empty, so an argument the command lacks reaches the device as an empty string.
  char id[512] = "", value[512] = "", name[64] = "";
  // Push and pop bracket the moves below, so the caller's position in the document is as it was
  // when the handler goes on.
  a_posxml->NodePush();
  // The order is fixed: id has to be the first child and value its next sibling. With value first,
  // both strings stay empty.
  if (a_posxml->NodeChild() == OS_STS_SUCCESS && a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS &&
      !strcmp(name, "id")) {
    a_posxml->NodeGetContent(id, sizeof id);
    if (a_posxml->NodeSibling() == OS_STS_SUCCESS && a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS &&
        !strcmp(name, "value"))
      a_posxml->NodeGetContent(value, sizeof value);
  }
  a_posxml->NodePop();
  return DeviceStatusAnswer(a_i64TaskId, dev ? dev->DiagnosticRun(id, value) : DEV_STS_FAIL);
}

EOSSTS CDrvGuiImpl::DispatcherDiagnosticEnd(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  // Health checks stay off while the device closes the diagnostics and come back before the long
  // answer is built. Neither call depends on there being a device, so the pair stays balanced.
  SuspendHealthCheck();
  const EDEVSTS sts = dev ? dev->DiagnosticEnd() : DEV_STS_FAIL;
  ResumeHealthCheck();
  return StatusAndAll(this, a_i64TaskId, StatusOf(sts));
}

EOSSTS CDrvGuiImpl::DispatcherDownloadBegin(COsXml* a_posxml, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  char file[512] = "", size[64] = "";
  a_posxml->NodePush();
  if (a_posxml->NodeChild() == OS_STS_SUCCESS) {
    char name[64] = "";
    a_posxml->NodeGetName(name, sizeof name);
    // Only a datafile element in first place is searched; otherwise the name stays empty and the
    // size becomes 0.
    if (!strcmp(name, "datafile")) {
      DrvGuiChildContent(a_posxml, "filename", file, sizeof file, false);
      DrvGuiChildContent(a_posxml, "datasize", size, sizeof size, false);
    }
  }
  a_posxml->NodePop();
  // Empty or non-numeric text gives 0.
  const unsigned long bytes = strtoul(size, nullptr, 10);
  // Where unsigned long has 64 bits, a plain cast would turn 4294967296 into 0; the clamp makes it
  // 4294967295 instead.
  const unsigned int clamped = bytes > 0xFFFFFFFFUL ? 0xFFFFFFFFU : (unsigned int)bytes;
  return DeviceStatusAnswer(a_i64TaskId, dev ? dev->DownloadBegin(file, clamped) : DEV_STS_FAIL);
}

EOSSTS CDrvGuiImpl::DispatcherDownloadRun(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  return DeviceStatusAnswer(a_i64TaskId, dev ? dev->DownloadRun() : DEV_STS_FAIL);
}

EOSSTS CDrvGuiImpl::DispatcherDownloadEnd(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  return DeviceStatusAnswer(a_i64TaskId, dev ? dev->DownloadEnd() : DEV_STS_FAIL);
}

EOSSTS CDrvGuiImpl::DispatcherResetScanner(COsXml*, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  const EDEVSTS sts = dev ? dev->ResetScanner() : DEV_STS_FAIL;
  // The status goes out before the error box, which waits for the user; otherwise the GUI's task
  // would stay unanswered until OK is pressed.
  DeviceStatusAnswer(a_i64TaskId, sts);
  if (sts != DEV_STS_SUCCESS && dev) {
    char text[kErrorTextSize];
    // The device may have no text, which becomes an empty one. At most 255 characters are copied,
    // leaving room for the terminator.
    COsString::SStrNcpy(text, sizeof text, dev->GetLastErrorText() ? dev->GetLastErrorText() : "", sizeof text - 1);
    MessageManagerAndWaitForOk(DEV_DLG_MESSAGE, DEV_MSG_ERRORBOX, text);
  }
  // The device's failure has been told to the GUI by now, so the return value reports only that
  // the command was handled.
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherClearLog(COsXml* a_posxml, long long a_i64TaskId) {
  CDev* dev = m_pstate->pdev;
  char name[64] = "", type[512] = "";
  a_posxml->NodePush();
  if (a_posxml->NodeChild() == OS_STS_SUCCESS) {
    a_posxml->NodeGetName(name, sizeof name);
    a_posxml->NodeGetContent(type, sizeof type);
  }
  a_posxml->NodePop();
  // A command without a child leaves the name empty and ends here as well, so the device is not
  // asked to clear an unnamed log.
  if (strcmp(name, "logtype") != 0) {
    OSLOG(OS_LOG_ERROR, "Unknown argument for <clearlog> %s", name);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  return DeviceStatusAnswer(a_i64TaskId, dev ? dev->ClearLog(type) : DEV_STS_FAIL);
}

char* CDrvGuiImpl::WorkBuffer() {
  DrvGuiState* st = m_pstate;
  // Allocated once and then reused, so each use overwrites the last one's content. A failed
  // allocation leaves the pointer null, and the next call tries again. No lock guards it: callers
  // have to share one thread.
  if (!st->szWork) st->szWork = static_cast<char*>(OsMemAlloc(DRV_GUI_WORK_SIZE));
  if (!st->szWork) OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
  return st->szWork;
}

EOSSTS CDrvGuiImpl::DispatcherPassThroughZibro(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  char* work = WorkBuffer();
  if (!work) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  if (a_posxml->NodeGetContent(work, DRV_GUI_WORK_SIZE) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "NodeGetContent failed...");
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  char* answer = st->pdev ? st->pdev->PassThroughZibro(work) : nullptr;
  COsXml* document = st->posxmlWork;
  // A missing device shows up as a null answer and takes the same failure path as an answer that
  // does not parse.
  const EOSSTS loaded = answer ? document->DocumentLoad(answer) : OS_STS_FAIL;
  if (loaded != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to DocumentLoad...%d", (int)loaded);
    return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  }
  // The component's elements are written again, never handed on as they came.
  COsXmlRelay elements("the component's answer");
  document->NodeRewind();
  const bool read = elements.ReadChildren(document);
  // Freed before the result is tested, so both outcomes release the document; the relay's text is
  // still used afterwards.
  document->DocumentFree();
  if (!read) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
  DrvGuiReply reply = Reply();
  reply.Begin(a_i64TaskId);
  // A good answer has no status of its own: it holds just the component's elements.
  reply.Add(elements.Text(1).c_str());
  reply.End();
  return SendReply(reply);
}

EOSSTS CDrvGuiImpl::DispatcherAutoColorLearn(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  // A press that arrives while a learning runs finds the flag already set; it is answered with
  // success and starts nothing.
  if (st->blAutoColorLearnPressed.exchange(true)) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  const EOSSTS sts = Action(DRV_GUIACTION_AUTOCOLORLEARN, nullptr);
  // The text is copied straight after the action, before the clearing and reporting calls below,
  // and serves as the error or the information text.
  char text[kErrorTextSize] = "";
  if (st->pdev && st->pdev->GetLastErrorText())
    COsString::SStrNcpy(text, sizeof text, st->pdev->GetLastErrorText(), sizeof text - 1);
  MessageManagerClear(DEV_DLG_SCANNING);
  if (sts != OS_STS_SUCCESS) {
    // Answered before the box, which holds this thread until the user presses OK.
    CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
    MessageManagerAndWaitForOk(DEV_DLG_MESSAGE, DEV_MSG_ERRORBOX, text);
  } else {
    DrvGuiReply reply = Reply();
    reply.Begin(a_i64TaskId);
    reply.Status(DRV_STS_SUCCESS);
    // Only changed values are reported, starting from the first entry of the notify list; an empty
    // list adds none.
    if (st->pdatabase)
      if (CDbDatum* first = st->pdatabase->NotifyGetFirst(DB_NOTIFY_VALUE))
        CmdReportValues(&reply, DRV_REPORT_CHANGES, first, false);
    CmdReportProfileItem(&reply);
    reply.End();
    SendReply(reply);
    MessageManager(DEV_DLG_MESSAGE, DEV_MSG_INFORMATION, text, 0, DEV_BUTTONS_OK, nullptr, true);
  }
  // Cleared only after the message call has returned, so presses until then still count as
  // repeats.
  st->blAutoColorLearnPressed = false;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvGuiImpl::DispatcherEcdoCustomLearnVariability(COsXml*, long long a_i64TaskId) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  // Same guard as in the colour learning: a repeated press is answered with success and dropped.
  if (st->blEcdoCustomLearnPressed.exchange(true)) return CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_SUCCESS);
  // The name is reset before the learning scan, and it stays "(none)" even when that scan fails.
  if (DbEcdoCustomSettings* settings = db ? db->GetEcdoCustomSettings() : nullptr)
    COsString::SStrCpy(settings->szEcdo, sizeof settings->szEcdo, "(none)");
  // The custom type's own learning scan, as the host's command of the same
  // name runs it: the colour-amount learning would change unrelated
  // settings and ask for five sheets.
  const EOSSTS sts = Action(DRV_GUIACTION_ECDOCUSTOMLEARN, nullptr);
  if (sts == OS_STS_SUCCESS && db) {
    MessageManager(DEV_DLG_SCANNING, DEV_MSG_SUCCESS,
                   db->LabelGet("ecdo_learnvariabilitysuccess",
                                "The document(s) have been processed and the single color has been updated.", -1),
                   0, DEV_BUTTONS_OK, nullptr, true);
  }
  MessageManagerClear(DEV_DLG_SCANNING);
  CreateUiTaskReportStatus(a_i64TaskId, sts == OS_STS_SUCCESS ? DRV_STS_SUCCESS : DRV_STS_FAIL);
  // Every path past the guard has to reach this line, or later presses would be dropped for good.
  st->blEcdoCustomLearnPressed = false;
  return OS_STS_SUCCESS;
}

// The device's answer made the GUI's: the envelope around the answer's
// elements, each written again; 0 when the device reported success.
EOSSTS CDrvGuiImpl::CreateEcdoCustomTask(const char* a_szAnswer, long long a_i64TaskId, DrvGuiReply* a_preply) {
  DrvGuiState* st = m_pstate;
  COsXml* document = st->posxmlWork;
  const EOSSTS loaded = a_szAnswer ? document->DocumentLoad(a_szAnswer) : OS_STS_FAIL;
  if (loaded != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to DocumentLoad...%d", (int)loaded);
    a_preply->StatusOnly(a_i64TaskId, DRV_STS_FAIL);
    return OS_STS_FAIL;
  }
  COsXmlRelay elements("the custom-type answer");
  document->NodeRewind();
  if (!elements.ReadChildren(document)) {
    document->DocumentFree();
    a_preply->StatusOnly(a_i64TaskId, DRV_STS_FAIL);
    return OS_STS_FAIL;
  }
  EOSSTS result = OS_STS_FAIL;
  char name[64] = "", status[64] = "";
  // There is no second rewind: this step relies on ReadChildren leaving the document where it
  // found it, so that the first child is the status report.
  if (document->NodeChild() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Fail to get the NodeChild...%d", 6);
    document->DocumentFree();
    a_preply->StatusOnly(a_i64TaskId, DRV_STS_FAIL);
    return OS_STS_FAIL;
  }
  document->NodeGetName(name, sizeof name);
  if (strcmp(name, "reportstatus") != 0) {
    OSLOG(OS_LOG_ERROR, "Fail to get the <reportstatus>...");
    document->DocumentFree();
    a_preply->StatusOnly(a_i64TaskId, DRV_STS_FAIL);
    return OS_STS_FAIL;
  }
  // The status word is the content of the report's first child. If there is none, the word stays
  // empty and counts as failure.
  if (document->NodeChild() == OS_STS_SUCCESS) document->NodeGetContent(status, sizeof status);
  document->DocumentFree();
  if (!strcmp(status, "success")) result = OS_STS_SUCCESS;
  // The device's elements are passed on even when it reported a failure, so the GUI sees the
  // details; only the return value tells the caller the outcome.
  a_preply->Begin(a_i64TaskId);
  a_preply->Add(elements.Text(1).c_str());
  a_preply->End();
  return result;
}

// One ECDO custom task to one unit: to the device-manager library when the
// model keeps its custom colours there, else to the image processing.
EOSSTS CDrvGuiImpl::SendEcdoCustomTask(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand, const char* a_szContent,
                                       long long a_i64TaskId, DrvGuiReply* a_preply) {
  DrvGuiState* st = m_pstate;
  // The task builder is shared state, so whatever an earlier command left in it has to be cleared
  // first.
  COsXmlTask* task = st->posxmltaskReply;
  task->Clear();
  task->StartTask(0, 0, nullptr);
  task->StartCommand(a_szCommand, 1);
  // Content of two characters or fewer counts as none: a lone line break of two characters is left
  // out, three characters are passed on.
  if (strlen(a_szContent) > 2) task->AddPassThrough(a_szContent, 0, 0);
  task->FinalizeCommand(a_szCommand);
  task->FinalizeTask();
  // Without a database this is false and the task goes to ZibEntry. Without a device the answer is
  // null, which CreateEcdoCustomTask turns into a failure reply.
  const bool device = st->pdatabase && st->pdatabase->ConfigExists("ecdocustom", DB_CONFIG_TARGET_SCANNER);
  char* answer = !st->pdev ? nullptr : device ? st->pdev->ScannerEntry(a_edbidfirmware, task) : st->pdev->ZibEntry(a_edbidfirmware, task);
  // The answer stays the component's.
  return CreateEcdoCustomTask(answer, a_i64TaskId, a_preply);
}

// The device-side run of an ECDO custom command; the GUI's answer is left
// in a_preply, or, when the request could not be read, already sent.
static EOSSTS RunEcdoCustom(CDrvGuiImpl* a_pgui, COsXml* a_posxml, long long a_i64TaskId, DrvGuiReply* a_preply,
                            bool* a_pblAnswered) {
  DrvGuiState* st = a_pgui->State();
  *a_pblAnswered = false;
  char name[64] = "";
  char* content = static_cast<char*>(OsMemAlloc(DRV_GUI_WORK_SIZE));
  // The order matters: the null test comes first, so a failed allocation never reaches
  // NodeGetContent.
  if (!content || a_posxml->NodeGetContent(content, DRV_GUI_WORK_SIZE) != OS_STS_SUCCESS ||
      a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, content ? "NodeGetContent failed..." : "OsMemAlloc failed...");
    if (content) OsMemFree(content);
    *a_pblAnswered = true;
    // a_preply has not been begun here, so the answer is sent directly and the flag keeps the
    // caller from sending the empty reply.
    a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
    return OS_STS_FAIL;
  }
  EOSSTS sts;
  if (!strcmp(name, "ecdocustombegin") || !strcmp(name, "ecdocustomend")) {
    sts = a_pgui->SendEcdoCustomTask(DB_FIRMWARE_ADF, name, content, a_i64TaskId, a_preply);
    // The flatbed's turn comes only after the feeder succeeded and the configuration has the
    // entry; its result then replaces the feeder's.
    if (sts == OS_STS_SUCCESS && st->pdatabase &&
        st->pdatabase->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER))
      sts = a_pgui->SendEcdoCustomTask(DB_FIRMWARE_FLATBED, name, content, a_i64TaskId, a_preply);
  } else {
    // A preview that holds the device is waited out, until its scan ends
    // or this GUI stops (its session going): then the command fails.
    if (!st->blScanIdle) OSLOGDBG(OS_LOG_INFO, "ecdo>>> waiting for the preview's scan to end...<%s>", name);
    while (!st->blScanIdle && !st->blGuiStopping && !COsThread::CallerHaltRequested()) COsTime::Sleep(kIdlePollMs);
    // The loop can end for three reasons, and only an idle scan lets the command go on. If the
    // scan ended just as the GUI was stopping, the command still runs.
    if (!st->blScanIdle) {
      OSLOG(OS_LOG_ERROR, "ecdo>>> the GUI stopped while a preview held the device...<%s>", name);
      OsMemFree(content);
      *a_pblAnswered = true;
      a_pgui->CreateUiTaskReportStatus(a_i64TaskId, DRV_STS_FAIL);
      return OS_STS_FAIL;
    }
    // Any other command goes to one unit, the database's current one, or to the feeder when there
    // is no database.
    sts = a_pgui->SendEcdoCustomTask(st->pdatabase ? st->pdatabase->GetFirmware() : DB_FIRMWARE_ADF, name, content,
                                     a_i64TaskId, a_preply);
  }
  OsMemFree(content);
  return sts;
}

EOSSTS CDrvGuiImpl::DispatchEcdoCustom(COsXml* a_posxml, long long a_i64TaskId) {
  DrvGuiReply reply = Reply();
  bool answered = false;
  // The device's result is returned, not that of the sending.
  const EOSSTS sts = RunEcdoCustom(this, a_posxml, a_i64TaskId, &reply, &answered);
  if (!answered) SendReply(reply);
  return sts;
}

// Begin and end run on both units and answer with the full report once the
// device side agreed.
static EOSSTS EcdoCustomBeginOrEnd(CDrvGuiImpl* a_pgui, COsXml* a_posxml, long long a_i64TaskId, bool a_blBegin) {
  DrvGuiReply reply = a_pgui->Reply();
  bool answered = false;
  // After a failure the prepared reply is sent, unless RunEcdoCustom has already answered. After a
  // success that reply is dropped, because TaskGet answers the same task id with the full report.
  if (RunEcdoCustom(a_pgui, a_posxml, a_i64TaskId, &reply, &answered) != OS_STS_SUCCESS)
    return answered ? OS_STS_FAIL : a_pgui->SendReply(reply);
  CDev* dev = a_pgui->State()->pdev;
  // Called only once the device side agreed, and before the report is built.
  if (dev) a_blBegin ? dev->EcdoCustomBegin() : dev->EcdoCustomEnd();
  return a_pgui->TaskGet(a_i64TaskId, nullptr, 0);
}

EOSSTS CDrvGuiImpl::DispatcherEcdoCustomBegin(COsXml* a_posxml, long long a_i64TaskId) {
  // Sent ahead of the command, so it goes out even when the begin then fails.
  SendBlankImageReport();
  return EcdoCustomBeginOrEnd(this, a_posxml, a_i64TaskId, true);
}

EOSSTS CDrvGuiImpl::DispatcherEcdoCustomEnd(COsXml* a_posxml, long long a_i64TaskId) {
  return EcdoCustomBeginOrEnd(this, a_posxml, a_i64TaskId, false);
}
