// The handlers of scans and image output: the scan begun through the
// driver object with the device resource held, images handed out one by
// one with their counters, each released at its end, feeding stopped on
// request, and the scan ended with its counts.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_outputwait.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

const int kDeviceOnline = 2;
const EOSSTS kNoGuiManager = static_cast<EOSSTS>(49);

}  // namespace

EOSSTS CDrvProcessCommands::MessageManagerClear(EDEVDLG a_edevdlg) {
  CDrvGuiValue record;
  record.edrvguiaction = DRV_GUIACTION_MESSAGEMANAGERCLEAR;
  record.iValue = (int)a_edevdlg;
  return m_pbody->pdrvgui ? m_pbody->pdrvgui->Action(DRV_GUIACTION_MESSAGEMANAGERCLEAR, &record)
                          : DRV_GUI_STS_NOGUIMANAGER;
}

EOSSTS CDrvProcessCommands::EnterScanbegin(OsXmlCallback*) {
  m_pbody->pdatabase->ConfigSetNumber("useendofsheet", 0, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterScanbeginUseendofsheet(OsXmlCallback* a_posxmlcallback) {
  const bool use = strcmp(a_posxmlcallback->szContent, "true") == 0;
  m_pbody->pdatabase->ConfigSetNumber("useendofsheet", use ? 1 : 0, DB_CONFIG_TARGET_SCANNER);
  return OS_STS_SUCCESS;
}

// An unlimited scan (-1) is reported as 0 images expected.
void CDrvProcessCommands::ReplyScanBegun() {
  const int remaining = m_pbody->pdev->ScanImageCountRemaining();
  StartReply("success");
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  task->StartCommand("reportscanbegin", 1);
  task->AddArgument("outputimagecount", remaining < 0 ? 0 : remaining);
  task->FinalizeCommand("reportscanbegin");
  FinishReply();
}

EOSSTS CDrvProcessCommands::ExitScanbegin(OsXmlCallback*) {
  if (g_posmem) g_posmem->ThreadSafeFree(nullptr, __FILE__, __LINE__, OS_LOG_MEM);
  CDev* dev = m_pbody->pdev;
  const EDEVSTS edevsts = dev->ResourceBegin(false);
  if (edevsts != DEV_STS_SUCCESS) return ReplyDevice(edevsts, true);
  // The polls that arrived before this begin are for the scan before it.
  DevOutputHostScanBegins();
  const EOSSTS sts = m_pbody->pdriver ? m_pbody->pdriver->ScanBegin(DRV_SCANTYPE_SCAN, false) : OS_STS_FAIL;
  if (sts != OS_STS_SUCCESS && sts != kNoGuiManager) {
    dev->ResourceEnd();
    // A begin refused for leftover copies wrote no reply of its own.
    if (sts == DRV_SCANBEGIN_BUSY) ReplyDevice(DEV_STS_BUSY, false);
    return OS_STS_FAIL;
  }
  dev->AllowNotifyImageAvailable(true);
  ReplyScanBegun();
  return OS_STS_SUCCESS;
}

// The report is the image-processing component's (or the device's): its
// elements are handed on written again, never as they came, and a report
// that cannot be read is answered as a failure rather than half handed on.
void CDrvProcessCommands::ReplyImage(int a_iImages, int a_iSheets, int a_iSheetImages) {
  COsXmlRelay report("the image report");
  if (!report.Read(m_pbody->pszImageReport)) {
    ReplyDevice(DEV_STS_FAIL, false);
    return;
  }
  StartReply("success");
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  task->StartCommand("reportimage", 1);
  report.Write(task, 2);
  task->AddArgument("outputimagecount", a_iImages);
  task->AddArgument("outputsheetcount", a_iSheets);
  task->AddArgument("outputsheetimagecount", a_iSheetImages);
  task->FinalizeCommand("reportimage");
  FinishReply();
}

EOSSTS CDrvProcessCommands::ExitGetoutput(OsXmlCallback*) {
  if (!m_pbody->pszImageReport) m_pbody->pszImageReport = static_cast<char*>(OsMemAlloc(DRV_IMAGE_REPORT_SIZE));
  if (!m_pbody->pszImageReport) return ReplyDevice(DEV_STS_LOWMEMORY, false);
  m_pbody->pszImageReport[0] = 0;
  int images = 0, sheets = 0, sheetImages = 0;
  const EDEVSTS edevsts =
      m_pbody->pdriver
          ? m_pbody->pdriver->GetOutput(m_pbody->pszImageReport, DRV_IMAGE_REPORT_SIZE, &images, &sheets, &sheetImages)
          : DEV_STS_FAIL;
  if (edevsts != DEV_STS_SUCCESS) return ReplyDevice(edevsts, false);
  ReplyImage(images, sheets, sheetImages);
  if (m_pbody->pdev->ScanImageCountRemaining() == 0) m_pbody->pdev->AllowNotifyImageAvailable(false);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterImageendImagefilename(OsXmlCallback*) { return OS_STS_SUCCESS; }

EOSSTS CDrvProcessCommands::ExitImageend(OsXmlCallback* a_posxmlcallback) {
  return ReplyDevice(m_pbody->pdev->ImageEnd(a_posxmlcallback->szContent), false);
}

EOSSTS CDrvProcessCommands::ExitScanrequeststop(OsXmlCallback*) {
  m_pbody->pdev->ScanRequestStop(DEV_STOPACTION_STOPFEEDER);
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}

void CDrvProcessCommands::ReplyScanEnded() {
  CDatabase* database = m_pbody->pdatabase;
  StartReply("success");
  COsXmlTask* task = database->GetXmlTask();
  task->StartCommand("reportscanend", 1);
  task->AddArgument("multifeedcount", database->ConfigGetNumber("multifeedcount", DB_CONFIG_TARGET_SCANNER));
  if (database->IsIdSupported(DB_ID_TOGGLEPATCH)) {
    task->AddArgument("patchcountfront", database->ConfigGetNumber("patchcountfront", DB_CONFIG_TARGET_SCANNER));
    task->AddArgument("patchcountrear", database->ConfigGetNumber("patchcountrear", DB_CONFIG_TARGET_SCANNER));
  }
  task->FinalizeCommand("reportscanend");
  FinishReply();
}

// With the GUI visible and the device online the resource stays begun for
// the GUI.
EOSSTS CDrvProcessCommands::ExitScanend(OsXmlCallback*) {
  CDev* dev = m_pbody->pdev;
  if (m_pbody->pdriver) m_pbody->pdriver->ScanEnd(true, false);
  CDrvGuiBase update = {DRV_GUIACTION_UPDATEVALUES};
  CDrvGuiBase visible = {DRV_GUIACTION_GETUIVISIBLE};
  if (m_pbody->pdrvgui) m_pbody->pdrvgui->Action(DRV_GUIACTION_UPDATEVALUES, &update);
  const bool guiVisible =
      m_pbody->pdrvgui && m_pbody->pdrvgui->Action(DRV_GUIACTION_GETUIVISIBLE, &visible) == OS_STS_SUCCESS;
  if (!guiVisible) {
    MessageManagerClear(DEV_DLG_SCANNING);
    dev->ResourceEnd();
  } else if (dev->GetDeviceStatus() == kDeviceOnline) {
    MessageManagerClear(DEV_DLG_SCANNING);
  }
  dev->AllowNotifyImageAvailable(false);
  ReplyScanEnded();
  return OS_STS_SUCCESS;
}
