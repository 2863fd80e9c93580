// What the driver pushes to the GUI on its own: the health check the
// writer sends when it has been idle, the scanning dialog at a scan's
// start, and the value reports after settings changed.
#include <cstdio>
#include <cstring>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbnotify.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvguihealth.h"
#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvguiindicators.h"
#include "drv/drv_cdrvguireply.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_costhread.h"

namespace {

const int kCountdownStart = 45;
const size_t kHealthSize = 2048;
const size_t kStateSize = 1024;
const int kOnline = 2;
const int kScanSourceAdf = 3;
const int kScanSourceFlatbed = 4;

}  // namespace

// The text the device layer left in the device-log record, bounded by its
// size: the record's data need not end in a NUL.
std::string DrvGuiLogText(const DeviceLog* a_plog) {
  if (!a_plog || !a_plog->pData || a_plog->iDataSize <= 0) return "";
  const char* end = static_cast<const char*>(memchr(a_plog->pData, 0, (size_t)a_plog->iDataSize));
  return std::string(a_plog->pData, end ? (size_t)(end - a_plog->pData) : (size_t)a_plog->iDataSize);
}

namespace {

// A text placed inside the template's CDATA section, its "]]>" split.
std::string CdataSafe(const char* a_szText) {
  std::string text = a_szText ? a_szText : "";
  for (size_t at = text.find("]]>"); at != std::string::npos; at = text.find("]]>", at + 14))
    text.replace(at, 3, "]]]]><![CDATA[>");
  return text;
}

}  // namespace

// The idle wait of the writer: short while the GUI shows a scan or the
// database is in diagnostics.  Outside a scan the countdown of an unknown
// scan source starts again; during one the writer counts it down after each
// wait that ended by time-out, a second of quiet.
int DrvGuiIdleInterval(bool a_blScanning, CDatabase* a_pdatabase, int* a_piCountdown) {
  if (a_blScanning) return 1000;
  *a_piCountdown = kCountdownStart;
  return a_pdatabase && a_pdatabase->TestDbState(DB_STATE_DIAGNOSTIC) ? 1000 : 7000;
}

// The source word and text of a scan.
static void ScanSource(CDatabase* a_pdatabase, int a_iCountdown, const char** a_pszWord, char* a_szText, size_t a_u64Size) {
  const bool preview = DrvGuiIndicators{a_pdatabase}.Is(DB_ID_PREVIEWMODE, 2);
  const int source = (int)a_pdatabase->GetScanSource();
  if (source == kScanSourceAdf) {
    *a_pszWord = "adf";
    snprintf(a_szText, a_u64Size, "%s", a_pdatabase->LabelGet(preview ? "previewscanningfromadf" : "scanningfromadf", "???", -1));
    return;
  }
  if (source == kScanSourceFlatbed) {
    *a_pszWord = "flatbed";
    snprintf(a_szText, a_u64Size, "%s",
             a_pdatabase->LabelGet(preview ? "previewscanningfromflatbed" : "scanningfromflatbed", "???", -1));
    return;
  }
  if (source != (int)DB_SCANSOURCE_UNKNOWN) OSLOG(OS_LOG_ERROR, "drv2g>>> unrecognized scansource...%d", source);
  *a_pszWord = "detecting";
  if (a_iCountdown >= 1)
    snprintf(a_szText, a_u64Size, "%s (%d)", a_pdatabase->LabelGet("detectingscansource", "???", -1), a_iCountdown);
  else
    snprintf(a_szText, a_u64Size, "%s", a_pdatabase->LabelGet("detectingscansource", "warming...", -1));
}

// Builds the health check for this moment into a_szTask.
static void BuildHealthCheck(DrvGuiState* a_pstate, int a_iCountdown, char* a_szTask, size_t a_u64Size) {
  CDatabase* db = a_pstate->pdatabase;
  CDev* dev = a_pstate->pdev;
  if (!db || db->GetCurrentLongFromId(DB_ID_DEVICEONLINE) != kOnline) {
    snprintf(a_szTask, a_u64Size, "%s", s_szHealthCheckFalse);
    return;
  }
  if (a_pstate->blScanning) {
    const char* word = "detecting";
    char source[256];
    ScanSource(db, a_iCountdown, &word, source, sizeof source);
    const int images = dev ? dev->ScanStatisticsGetImageCountFromZero() : 0;
    const char* cancel = db->LabelGet("cancel_scanning", "cancel scanning", -1);
    char empty[128];
    snprintf(empty, sizeof empty, "%s %d", db->LabelGet("page", "???", -1), 0);
    const char* pages = dev ? dev->ScanStatisticsGetPageCount() : "";
    const char* sheets = dev ? dev->ScanStatisticsGetSheetCount() : "";
    if (pages && pages[0] && strcmp(pages, empty) != 0)
      snprintf(a_szTask, a_u64Size, s_szHealthCheckScanningPageTransferred, word, source, images, images, pages, pages,
               sheets ? sheets : "", sheets ? sheets : "");
    else
      snprintf(a_szTask, a_u64Size, s_szHealthCheckScanning, word, source, images, images, cancel);
    return;
  }
  if (db->TestDbState(DB_STATE_DIAGNOSTIC)) {
    DeviceLog* log = a_pstate->pdriver ? a_pstate->pdriver->GetDeviceLog() : nullptr;
    a_pstate->blDiagnosticInputPending = true;
    if (dev && log) dev->DiagnosticGetInputResult(log);
    a_pstate->blDiagnosticInputPending = false;
    const std::string result = CdataSafe(DrvGuiLogText(log).c_str());
    snprintf(a_szTask, a_u64Size, s_szHealthCheckDiagnostics, result.c_str());
    if (dev && db->GetCurrentLongFromId(DB_ID_DEVICEONLINE) == 1) dev->DiagnosticEnd();
    return;
  }
  snprintf(a_szTask, a_u64Size, "%s", s_szHealthCheckTrue);
}

// One health check written by the writer itself; false when the channel
// took nothing.
bool CDrvGuiImpl::WriterHealthCheck(CDrvTaskMgr* a_pwriter, long long* a_pi64Id, int* a_piCountdown) {
  DrvGuiState* st = m_pstate;
  if (st->blHealthCheckSuspended) {
    OSLOGDBG(OS_LOG_INFO, "drv2g>>> healthcheck is suspended...");
    return true;
  }
  char task[kHealthSize];
  BuildHealthCheck(st, *a_piCountdown, task, sizeof task);
  DrvGuiFrameFill(task, ++*a_pi64Id);
  const unsigned long length = (unsigned long)strlen(task);
  unsigned long written = 0;
  if (a_pwriter->possocket->WriteString(task, &written, true) != OS_STS_SUCCESS || written == 0) {
    OSLOG(OS_LOG_ERROR, "drv2g>>> lost communication with the GUI...");
    return false;
  }
  return written >= length;
}

void CDrvGuiImpl::SendHealthCheck(char* a_szLabel) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (!db) return;
  char task[kStateSize];
  const int images = st->pdev ? st->pdev->ScanStatisticsGetImageCountFromZero() : 0;
  snprintf(task, sizeof task, s_szHealthCheckScanning, "detecting", db->LabelGet(a_szLabel, "???", -1), images, images,
           db->LabelGet("cancel_scanning", "cancel scanning", -1));
  SendToGui(task, __FILE__, __LINE__);
}

void CDrvGuiImpl::GuiSetState(EGUISTATE a_eguistate) {
  DrvGuiState* st = m_pstate;
  if (st->blNoGui) return;
  if (a_eguistate == DRV_GUISTATE_SCANOVER) {
    st->blScanning = false;
    MessageManagerClear(DEV_DLG_SCANNING);
    return;
  }
  if (a_eguistate != DRV_GUISTATE_SCANNING) {
    OSLOG(OS_LOG_PROGRAM, "Unrecognized m_eguistate...%d", (int)a_eguistate);
    return;
  }
  st->blRequestCancelPressed = false;
  st->blMessageCount = false;
  const DrvGuiIndicators indicators{st->pdatabase};
  bool wanted = st->blShowUi;
  if (indicators.On()) {
    const bool hasMode = st->pdatabase->Find(DB_ID_INDICATORSMODE) != nullptr;
    if (hasMode && (indicators.ModeHas(2) || indicators.ModeHas(3) || indicators.ModeHas(4) || indicators.ModeHas(5)))
      wanted = true;
  } else if (indicators.WarmupOn()) {
    wanted = true;
  }
  if (!wanted) return;
  st->blScanning = true;
  MessageManager(DEV_DLG_SCANNING, DEV_MSG_INITIALIZING, nullptr, 0, DEV_BUTTONS_NONE, nullptr);
  if (st->pdev) st->pdev->ScanStatisticsReset();
  SendHealthCheck(const_cast<char*>("detectingscansource"));
}

// The reply to a value change the GUI made: the status, the log when the
// log setting changed, the reports of what changed, the current profile.
EOSSTS CDrvGuiImpl::SendDispatcherSetValueReportsToGui(long long a_i64TaskId, EDRVREPORT a_edrvreport,
                                                        CDbDatum* a_pdbdatum, char* a_szOut, unsigned long a_u32Size) {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  OSLOG(OS_LOG_TRACE, ">>> SendDispatcherSetValueReportsToGui...");
  // Without an output buffer the reply is sent: it may be built on any
  // thread, so it gets a buffer of its own.
  char* own = a_szOut ? nullptr : static_cast<char*>(OsMemAlloc(DRV_GUI_REPLY_SIZE));
  if (!a_szOut && !own) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return OS_STS_FAIL;
  }
  DrvGuiReply reply(a_szOut ? a_szOut : own, a_szOut ? (size_t)a_u32Size : (size_t)DRV_GUI_REPLY_SIZE);
  reply.Begin(a_i64TaskId);
  reply.Status(DRV_STS_SUCCESS);
  if (db && a_pdbdatum && db->GetId(a_pdbdatum) == DB_ID_LOG && DrvGuiFetchLog(db, st->pdev, st->pdriver)) {
    CmdReportLog(&reply);
    st->pdev->GetVersionInfo(st->pdriver->GetDeviceLog(), false);
  }
  if (db && a_edrvreport == DRV_REPORT_ALL) {
    CmdReportContainers(&reply, DRV_REPORT_ALLDIFFERENT, nullptr);
    CmdReportValues(&reply, DRV_REPORT_ALL, nullptr, false);
    CmdReportAccesses(&reply, nullptr, false);
  } else if (db) {
    if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_CONSTRAINT)) CmdReportContainers(&reply, DRV_REPORT_CHANGES, first);
    if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_VALUE)) CmdReportValues(&reply, DRV_REPORT_CHANGES, first, false);
    if (CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_ACCESS)) CmdReportAccesses(&reply, first, false);
  }
  CmdReportProfileItem(&reply);
  reply.End();
  if (own) {
    SendToGui(own, __FILE__, __LINE__);
    OsMemFree(own);
  }
  return OS_STS_SUCCESS;
}

void CDrvGuiImpl::UpdateValues() {
  DrvGuiState* st = m_pstate;
  CDatabase* db = st->pdatabase;
  if (!st->blUiVisible || !db) return;
  CDbDatum* first = db->NotifyGetFirst(DB_NOTIFY_VALUE);
  if (!first) return;
  // Called from the host's thread: a buffer of its own.
  char* own = static_cast<char*>(OsMemAlloc(DRV_GUI_REPLY_SIZE));
  if (!own) {
    OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...");
    return;
  }
  DrvGuiReply reply(own, DRV_GUI_REPLY_SIZE);
  reply.Begin(0);
  CmdReportValues(&reply, DRV_REPORT_CHANGES, first, false);
  reply.End();
  SendToGui(own, __FILE__, __LINE__);
  OsMemFree(own);
}
