// The driver object's scan operations: the device facade's scan begin,
// output and end, with the scan type, the GUI bridge's state and messages,
// the assistant, and the decision to go on from the flatbed.
#include <cstring>
#include <mutex>
#include <utility>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "drv/drv_cdrvassistant.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvfbafteradf.h"
#include "drv/drv_cdrvgui.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

const int kPreviewModeOff = 1;
const int kPreviewModeOn = 2;
const int kPaperSourceAdfFlatbed = 1;
const int kInputDocumentOneSidedRear = 3;

}  // namespace

// A query of the bridge: 0 means yes.
bool CDriver::GuiAsks(EDRVGUIACTION a_edrvguiaction) {
  CDrvGuiBase record = {a_edrvguiaction};
  return m_pdriverstate->pdrvgui && m_pdriverstate->pdrvgui->Action(a_edrvguiaction, &record) == OS_STS_SUCCESS;
}

void CDriver::GuiSetState(int a_iState) {
  CDrvGuiValue record;
  record.edrvguiaction = DRV_GUIACTION_SETSTATE;
  record.iValue = a_iState;
  if (m_pdriverstate->pdrvgui) m_pdriverstate->pdrvgui->Action(DRV_GUIACTION_SETSTATE, &record);
}

void CDriver::GuiMessage(EDEVMSG a_edevmsg, const char* a_szText, EDEVBUTTONS a_edevbuttons) {
  CDrvGuiMessageManager record;
  record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGER;
  record.edevdlg = DEV_DLG_SCANNING;
  record.edevmsg = a_edevmsg;
  record.szText = a_szText;
  record.iTimeout = 0;
  record.edevbuttons = a_edevbuttons;
  record.blInfoButton = false;
  if (m_pdriverstate->pdrvgui) m_pdriverstate->pdrvgui->Action(DRV_GUIACTION_MESSAGEMANAGER, &record);
}

void CDriver::GuiMessageAndWait(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText) {
  CDrvGuiMessageManagerAndWaitForOk record;
  record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK;
  record.edevdlg = a_edevdlg;
  record.edevmsg = a_edevmsg;
  record.szText = a_szText;
  if (m_pdriverstate->pdrvgui) m_pdriverstate->pdrvgui->Action(DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK, &record);
}

void CDriver::GuiInfoBox() {
  CDrvGuiValue record;
  record.edrvguiaction = DRV_GUIACTION_TESTINFOBOX;
  record.iValue = -1;
  if (m_pdriverstate->pdrvgui) m_pdriverstate->pdrvgui->Action(DRV_GUIACTION_TESTINFOBOX, &record);
}

// The encrypted copies of the last scan go before a new scan begins; a copy
// that stays keeps the scan from beginning.
bool CDriver::DeletePdfCopies() {
  const char* folder = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "";
  if (!folder || !folder[0]) return true;
  char pattern[OS_PATH_SIZE];
  if (COsString::SStrPrintf(pattern, sizeof pattern, "%s/tmp*.pdf", folder) <= 0) return true;
  COsFile::Delete(pattern, OS_FILETYPE_FILE, false, true);
  OsFileInfo info = {};
  const bool left = COsFile::FindFirst(pattern, &info) == OS_STS_SUCCESS;
  COsFile::FindClose(&info);
  if (!left) return true;
  OSLOG(OS_LOG_ERROR, "CDriver::ScanBegin: failed to delete <%s>, returning busy...", info.szAbsolutePath);
  return false;
}

// What a scan of the type does before the settings are sent; false for a
// type the driver does not know.
bool CDriver::PrepareScanType(EDRVSCANTYPE a_edrvscantype) {
  DriverState* st = m_pdriverstate;
  CDatabase* database = st->pdatabase;
  if (a_edrvscantype != DRV_SCANTYPE_PREVIEW) database->NotifyResetAll();
  st->pdev->ScanEnd();
  switch (a_edrvscantype) {
    case DRV_SCANTYPE_PREVIEW:
      database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, kPreviewModeOn, false);
      return true;
    case DRV_SCANTYPE_LEARN:
      database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, kPreviewModeOff, false);
      database->SetDbState(DB_STATE_SCAN);
      return true;
    case DRV_SCANTYPE_SCAN:
      database->SetCurrentLongFromId(DB_ID_PREVIEWMODE, kPreviewModeOff, false);
      if (st->pdrvassistant) st->pdrvassistant->Action(DRV_ASSISTANTACTION_SCANBEGIN, nullptr);
      return true;
    default:
      OSLOGDBG(OS_LOG_ERROR, "Unrecognized scantype...%d", (int)a_edrvscantype);
      return false;
  }
}

// A scan begun while the GUI is up counts as the host's <scanbegin>.  It
// moves the machine alone: a host task whose <scanbegin> got here still
// moves by each of its commands once it has run, from where this left it.
void CDriver::LeaveUiForScan() {
  CDrvCommandFsm* fsm = m_pdriverstate->pdrvcommandfsm;
  if (!fsm || fsm->GetCurrentState() != DRV_STATE_UI) return;
  fsm->ChangeStateBy(DRV_COMMAND_SCANBEGIN, OS_STS_SUCCESS);
}

EOSSTS CDriver::ScanBegin(EDRVSCANTYPE a_edrvscantype, bool a_blFromFlatbed) {
  DriverState* st = m_pdriverstate;
  if (!st) return OS_STS_FAIL;
  CDatabase* database = st->pdatabase;
  st->blGotImage = false;
  database->ClearDbState(DB_STATE_ASSISTANT);
  ResetMetadata();
  st->iPdfCopyCounter = 0;
  if (!DeletePdfCopies()) return DRV_SCANBEGIN_BUSY;
  if (!PrepareScanType(a_edrvscantype)) return OS_STS_FAIL;
  GuiSetState(2);

  EDEVSTS edevsts = st->pdev->SetAttributes(false, a_blFromFlatbed);
  if (edevsts != DEV_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_ERROR, "SetAttributes failed...%d", (int)edevsts);
    return ScanBeginFailed(edevsts);
  }
  if (!GuiAsks(DRV_GUIACTION_REQUESTCANCELPRESSED)) {
    edevsts = st->pdev->ScanBegin();
    if (edevsts != DEV_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_ERROR, "ScanBegin failed...%d", (int)edevsts);
      return ScanBeginFailed(edevsts);
    }
  }
  if (GuiAsks(DRV_GUIACTION_REQUESTCANCELPRESSED)) {
    OSLOGDBG(OS_LOG_INFO, "Cancel detected...");
    return ScanBeginFailed(DEV_STS_CANCEL);
  }
  LeaveUiForScan();
  return OS_STS_SUCCESS;
}

EOSSTS CDriver::ScanBeginFailed(EDEVSTS a_edevsts) {
  DriverState* st = m_pdriverstate;
  const char* word = st->pdev->GetLexiconStatus(a_edevsts);
  st->pdatabase->CreateTaskReportStatus(word ? word : "fail", nullptr, true);
  if (a_edevsts != DEV_STS_CANCEL)
    GuiMessageAndWait(DEV_DLG_MESSAGE, DEV_MSG_ERRORBOX,
                      st->pdatabase->LabelGet("messageerror", "failed to start scan...", 0));
  GuiSetState(1);
  ScanEnd(true, false);
  return OS_STS_FAIL;
}

EOSSTS CDriver::ScanEnd(bool a_blDeleteThread, bool a_blKeepFbAfterAdf) {
  DriverState* st = m_pdriverstate;
  if (!st) return OS_STS_FAIL;
  // A scan begin that fails on a continuation thread ends the scan there:
  // the thread's own object stays for the host's scan end to delete.
  if (a_blDeleteThread) DeleteAdfToFlatbedThread();
  if (!a_blKeepFbAfterAdf && !(st->pdrvfbafteradf && st->pdrvfbafteradf->RunsOnCallingThread()))
    OsMemDelete(st->pdrvfbafteradf);
  if (st->pdrvassistant) st->pdrvassistant->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  st->pdev->ScanEnd();
  st->pdatabase->SetCurrentLongFromId(DB_ID_PREVIEWIMAGEACQUIRE, 1, false);
  CDrvGuiBase reset = {DRV_GUIACTION_RESETFLAGS};
  if (st->pdrvgui) st->pdrvgui->Action(DRV_GUIACTION_RESETFLAGS, &reset);
  return st->pdatabase->SetEncryptionProfile("") == DB_STS_SUCCESS ? OS_STS_SUCCESS : OS_STS_FAIL;
}

bool CDriver::NeedRescanFromFlatbed() {
  DriverState* st = m_pdriverstate;
  if (!st) return false;
  CDatabase* database = st->pdatabase;
  if (!database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER)) return false;
  if (database->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER) &&
      !database->ConfigExists("prompttostart", DB_CONFIG_TARGET_SCANNER))
    return false;
  if (database->GetCurrentLongFromId(DB_ID_PAPERSOURCE) != kPaperSourceAdfFlatbed) return false;
  if (database->GetCurrentLongFromId(DB_ID_INPUTDOCUMENT) == kInputDocumentOneSidedRear) return false;
  if (database->TestDbState(DB_STATE_PREVIEW) || database->TestDbState(DB_STATE_SCAN)) return false;
  if (st->blGotImage || st->pdev->IsDiscardBlankImage()) return false;
  return !database->TestDbState(DB_STATE_ECDOLEARN);
}

EOSSTS CDriver::AdfToFlatbedProc(void* a_pvDriver) {
  if (!a_pvDriver) {
    OSLOG(OS_LOG_ERROR, "AdfToFlatbed null arg...");
    return OS_STS_FAIL;
  }
  static_cast<CDriver*>(a_pvDriver)->ScanBeginAdfToFlatbed();
  return OS_STS_SUCCESS;
}

void CDriver::ScanBeginAdfToFlatbed() {
  DriverState* st = m_pdriverstate;
  if (!st) return;
  std::lock_guard<std::mutex> lock(st->mutexAdfToFlatbed);
  if (st->posthreadAdfToFlatbed) return;
  st->posthreadAdfToFlatbed = OsMemNew(COsThread);
  if (st->posthreadAdfToFlatbed) st->posthreadAdfToFlatbed->Start("AdfToFlatbed", AdfToFlatbedThread, this);
}

// The object is taken out under the mutex and deleted (which waits for its
// thread) outside it.  On its own thread it stays for the next scan end.
void CDriver::DeleteAdfToFlatbedThread() {
  DriverState* st = m_pdriverstate;
  COsThread* thread = nullptr;
  {
    std::lock_guard<std::mutex> lock(st->mutexAdfToFlatbed);
    if (!RunsOnCallingThread(st->posthreadAdfToFlatbed)) std::swap(thread, st->posthreadAdfToFlatbed);
  }
  OsMemDelete(thread);
}

// The feeder's scan ends and a new one begins; the thread object stays
// until the next scan end that deletes it.
void* CDriver::AdfToFlatbedThread(void* a_pvThread) {
  CDriver* driver = static_cast<CDriver*>(static_cast<COsThread*>(a_pvThread)->GetArg());
  driver->ScanEnd(false, false);
  driver->ScanBegin(DRV_SCANTYPE_SCAN, false);
  return nullptr;
}

// Messages show unless the GUI is hidden and indicators are not forced on,
// the indicators mode leaves out information and errors, a learning scan
// runs, or the custom-learn button is down.
bool CDriver::MessagesOn() {
  CDatabase* database = m_pdriverstate->pdatabase;
  bool on;
  if (!GuiAsks(DRV_GUIACTION_GETSHOWUI) && database->GetCurrentLongFromId(DB_ID_INDICATORS) != 2) {
    on = false;
  } else {
    CDbDatum* mode = database->IsIdSupported(DB_ID_INDICATORSMODE) ? database->Find(DB_ID_INDICATORSMODE) : nullptr;
    on = !mode || database->EnumHasCurrentItem(mode, 2) || database->EnumHasCurrentItem(mode, 4);
  }
  if (database->TestDbState(DB_STATE_SCAN) || GuiAsks(DRV_GUIACTION_ECDOCUSTOMLEARNPRESSED)) on = false;
  return on;
}

// The end of the job on the feeder: no paper at all, a job that goes on
// from the flatbed, or the end.
EDEVSTS CDriver::OutputEndOfJob(EDEVSTS a_edevsts, bool a_blMessages) {
  DriverState* st = m_pdriverstate;
  CDatabase* database = st->pdatabase;
  if (!st->blGotImage && !st->pdev->IsDiscardBlankImage() && !NeedRescanFromFlatbed()) {
    if (a_blMessages) {
      GuiMessage(DEV_MSG_NOPAPER, nullptr, DEV_BUTTONS_NONE);
      GuiInfoBox();
    }
    if (database->ConfigGetNumber("usenomedia", DB_CONFIG_TARGET_SCANNER) != 0) return DEV_STS_NOMEDIA;
  }
  if (a_edevsts != DEV_STS_ENDOFJOB || st->pdrvfbafteradf ||
      !CDrvFbAfterAdf::CheckScanFbAfterAdf(this, st->pdev, database))
    return a_edevsts;
  st->pdrvfbafteradf = OsMemNew(CDrvFbAfterAdf, this);
  if (!st->pdrvfbafteradf) return a_edevsts;
  if (st->pdrvfbafteradf->Start() != OS_STS_SUCCESS) {
    OsMemDelete(st->pdrvfbafteradf);
    return a_edevsts;
  }
  return DEV_STS_NOIMAGEAVAILABLE;
}

// Low memory and image-processing errors are told once per condition.
EDEVSTS CDriver::OutputProcessingFailure(EDEVSTS a_edevsts, bool a_blMessages) {
  DriverState* st = m_pdriverstate;
  if (GuiAsks(DRV_GUIACTION_GETMESSAGECOUNT)) return a_edevsts;
  CDrvGuiBase mark = {DRV_GUIACTION_SETMESSAGECOUNT};
  if (st->pdrvgui) st->pdrvgui->Action(DRV_GUIACTION_SETMESSAGECOUNT, &mark);
  const bool lowMemory = a_edevsts == DEV_STS_LOWMEMORY;
  st->pdev->SetLastErrorText(lowMemory ? "Not enough memory..." : "Zibro error...");
  if (a_blMessages)
    GuiMessageAndWait(DEV_DLG_SCANNING, DEV_MSG_FAILURE,
                      lowMemory ? st->pdatabase->LabelGet("messagelowmemory", "messagelowmemory...", 0)
                                : st->pdatabase->LabelGet("messageerror", "messageerror...", 0));
  return a_edevsts;
}

// What the host is told of a device status other than an image.
EDEVSTS CDriver::OutputStatus(EDEVSTS a_edevsts, const char* a_szReport, bool a_blMessages) {
  DriverState* st = m_pdriverstate;
  switch (a_edevsts) {
    case DEV_STS_BUSY:
    case DEV_STS_NOIMAGEAVAILABLE:
      return DEV_STS_NOIMAGEAVAILABLE;
    case DEV_STS_CANCEL:
    case DEV_STS_COVEROPEN:
    case DEV_STS_DISCONNECTED:
    case DEV_STS_ECDOCUSTOMLEARNFAIL:
    case DEV_STS_ENDOFSHEET:
      return a_edevsts;
    case DEV_STS_DOUBLEDOCUMENT:
    case DEV_STS_PAPERJAM:
      if (a_blMessages) {
        GuiMessage(a_edevsts == DEV_STS_PAPERJAM ? DEV_MSG_PAPERJAM : DEV_MSG_MULTIFEED, nullptr, DEV_BUTTONS_NONE);
        GuiInfoBox();
      }
      return a_edevsts;
    case DEV_STS_ENDOFJOB:
    case DEV_STS_NOMEDIA:
      return OutputEndOfJob(a_edevsts, a_blMessages);
    case DEV_STS_LOWMEMORY:
    case DEV_STS_PROCESSERROR:
      return OutputProcessingFailure(a_edevsts, a_blMessages);
    case DEV_STS_USERINPUT:
      if (st->pdrvassistant) st->pdrvassistant->Bounce();
      st->pdev->UserInput(a_szReport);
      return DEV_STS_NOIMAGEAVAILABLE;
    default:
      if (a_blMessages)
        GuiMessage(DEV_MSG_FAILURE, st->pdatabase->LabelGet("messageerror", "failed to start scan...", 0),
                   DEV_BUTTONS_OK);
      return a_edevsts;
  }
}

// Read beside the GUI's commands as a host task is run: they may end the
// scan or begin the GUI's own.
bool CDriver::GetOutputWouldWait() {
  DriverState* st = m_pdriverstate;
  if (!st || !st->pdev) return false;
  if (st->pdrvfbafteradf && st->pdrvfbafteradf->GetTransitionStatus() != DEV_STS_SUCCESS) return false;
  InterfaceLock();
  const bool wait = st->pdev->GetOutputWouldWait();
  InterfaceUnlock("DriverEntry.output");
  return wait;
}

EDEVSTS CDriver::GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages) {
  DriverState* st = m_pdriverstate;
  if (!st) return DEV_STS_FAIL;
  const bool messages = MessagesOn();
  if (st->pdrvfbafteradf) {
    const EDEVSTS transition = st->pdrvfbafteradf->GetTransitionStatus();
    if (transition != DEV_STS_SUCCESS) {
      OSLOGDBG(OS_LOG_INFO, "Returning FbAfterAdf status...%d", (int)transition);
      return transition;
    }
  }
  const EDEVSTS edevsts = st->pdev->GetOutput(a_szReport, a_iSize, a_piImages, a_piSheets, a_piSheetImages);
  if (edevsts != DEV_STS_SUCCESS) return OutputStatus(edevsts, a_szReport, messages);
  if (st->pdatabase->GetEncryptionProfile()[0] && WritePdfCopy(a_szReport) != OS_STS_SUCCESS)
    return DEV_STS_BUSY;
  st->blGotImage = true;
  return DEV_STS_SUCCESS;
}
