// The handlers of the setup bracket, the sort-manager and application
// inputs, stamp graphics, the operator panel buttons and the device status
// notice: each hands its element's content or flag to the device layer or
// the database and answers with the result's status word.
#include <cstring>

#include "db/db_cdatabase.h"
#include "db/db_cdbsorter.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

namespace {

// Only the exact lower-case word counts: "TRUE", "1" and empty content all give false.
bool IsTrue(const OsXmlCallback* a_posxmlcallback) { return strcmp(a_posxmlcallback->szContent, "true") == 0; }

}  // namespace

// The word of a device result; the task stops unless it succeeded.
EOSSTS CDrvProcessCommands::ReplyDevice(EDEVSTS a_edevsts, bool a_blStopOnFailure) {
  const char* word = m_pbody->pdev->GetLexiconStatus(a_edevsts);
  // A result without a status word is answered with "fail".
  ReplyStatus(word ? word : "fail");
  // With a_blStopOnFailure false the task goes on after a failure, and only the reply tells the
  // host of it.
  return a_edevsts == DEV_STS_SUCCESS || !a_blStopOnFailure ? OS_STS_SUCCESS : OS_STS_FAIL;
}

// The flag is only kept here, and SetupBegin runs when the element closes. The same blSetupFlag
// carries the cancel choice of the end of the bracket.
EOSSTS CDrvProcessCommands::EnterSetupbeginSetupscan(OsXmlCallback* a_posxmlcallback) {
  m_pbody->blSetupFlag = IsTrue(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitSetupbegin(OsXmlCallback*) {
  return ReplyDevice(m_pbody->pdev->SetupBegin(m_pbody->blSetupFlag), true);
}

EOSSTS CDrvProcessCommands::EnterSetupendCancel(OsXmlCallback* a_posxmlcallback) {
  m_pbody->blSetupFlag = IsTrue(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

// No result of SetupEnd enters the reply, which is "success" in each case.
EOSSTS CDrvProcessCommands::ExitSetupend(OsXmlCallback*) {
  m_pbody->pdev->SetupEnd(m_pbody->blSetupFlag);
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}

// A failure is reported but does not stop the task, and the same holds for EnterAppinput.
EOSSTS CDrvProcessCommands::EnterSortappconfig(OsXmlCallback* a_posxmlcallback) {
  return ReplyDevice(m_pbody->pdev->Sortappconfig(a_posxmlcallback->szContent), false);
}

EOSSTS CDrvProcessCommands::EnterAppinput(OsXmlCallback* a_posxmlcallback) {
  return ReplyDevice(m_pbody->pdev->Appinput(a_posxmlcallback->szContent), false);
}

// Shared end of adding and deleting. A database failure is logged with its XML and answered with
// "fail", but the task continues. Success is answered with a settings report instead of a bare
// status word.
EOSSTS CDrvProcessCommands::ReplyStampGraphic(EDBSTS a_edbsts, const char* a_szFailure, const char* a_szXml) {
  if (a_edbsts != DB_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s(XML=%s)", a_szFailure, a_szXml);
    ReplyStatus("fail");
    return OS_STS_SUCCESS;
  }
  CreateTaskReportGetSet(nullptr, false, false);
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::ExitStampgraphicadd(OsXmlCallback* a_posxmlcallback) {
  const char* xml = a_posxmlcallback->szContent;
  return ReplyStampGraphic(m_pbody->pdatabase->StampGraphicAdd(xml), "Error adding Stamp Graphic file...", xml);
}

EOSSTS CDrvProcessCommands::ExitStampgraphicdelete(OsXmlCallback* a_posxmlcallback) {
  const char* xml = a_posxmlcallback->szContent;
  return ReplyStampGraphic(m_pbody->pdatabase->StampGraphicDelete(xml), "Error deleting Stamp Graphic file...", xml);
}

// Unlike the application inputs, a failure here stops the task.
EOSSTS CDrvProcessCommands::ExitSetocpbuttons(OsXmlCallback* a_posxmlcallback) {
  return ReplyDevice(m_pbody->pdev->SetOcpButtons(a_posxmlcallback->szContent), true);
}

// Sets the defaults before the children arrive: a notice without <deviceonline> counts as offline,
// and one without a file name leaves the stored name empty.
EOSSTS CDrvProcessCommands::EnterNotifydevicestatus(OsXmlCallback*) {
  m_pbody->blDeviceOnline = false;
  ConfigSetString("devicefilename", "");
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterNotifydevicestatusDeviceonline(OsXmlCallback* a_posxmlcallback) {
  m_pbody->blDeviceOnline = IsTrue(a_posxmlcallback);
  return OS_STS_SUCCESS;
}

// A name that cannot be stored stops the task, as the result of ConfigSetString is returned as the
// handler's own.
EOSSTS CDrvProcessCommands::EnterNotifydevicestatusDevicefilename(OsXmlCallback* a_posxmlcallback) {
  return ConfigSetString("devicefilename", a_posxmlcallback->szContent);
}

// The device layer is told only at the end, when the online flag and the file name have both been
// taken.
EOSSTS CDrvProcessCommands::ExitNotifydevicestatus(OsXmlCallback*) {
  m_pbody->pdev->NotifyDeviceStatusDeviceOnline(m_pbody->blDeviceOnline);
  ReplyStatus("success");
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::EnterSortmgrSend(OsXmlCallback*) { return OS_STS_SUCCESS; }

// One sort-manager command carried out by the sorter, answered with the
// kind of its reply and the reply itself.
EOSSTS CDrvProcessCommands::ExitSortmgrSend(OsXmlCallback* a_posxmlcallback) {
  CDbSorter* sorter = m_pbody->pdatabase->GetDbSorter();
  if (!sorter) {
    OSLOG(OS_LOG_ERROR, "No Sorter data defined...");
    ReplyStatus("fail");
    return OS_STS_SUCCESS;
  }
  // Clears the status left by an earlier command, so that a failure read below belongs to this
  // one.
  sorter->SetDrvSts(DRV_STS_SUCCESS);
  char* reply = sorter->ProcessSortmgrSend(a_posxmlcallback->szContent);
  // Stays as the answer for any report type the switch does not name.
  const char* kind = "undefined";
  switch (sorter->GetReportType()) {
    case SORTER_REPORT_COMPLETELIST:
      kind = "completelist";
      break;
    case SORTER_REPORT_COMPLETEITEM:
      kind = "completeitem";
      break;
    case SORTER_REPORT_CHANGES:
      kind = "changes";
      break;
    case SORTER_REPORT_EMPTY:
      kind = "empty";
      break;
    default:
      break;
  }
  // A missing reply alone is not an error: the failure flag also needs the sorter's status to be
  // DRV_STS_FAIL.
  CreateTaskReportSorting(kind, reply, !reply && sorter->GetDrvSts() == DRV_STS_FAIL);
  // The reply is this handler's to free, and only after the report has been made from it.
  OsMemFree(reply);
  return OS_STS_SUCCESS;
}
