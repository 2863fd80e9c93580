// The fixed reports of <get>: device logs, profile data and the profile
// list, the custom document types, the supported settings, the output image
// count, the imprinter cartridge, sorting configurations and the supported
// features.  Each writes a whole reply.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"

// Answers report requests through the database's XML task, which these methods share. A method
// first checks its source, and when that is missing sends a bare word through ReplyStatus.
// Otherwise StartReply opens the reply, StartCommand and FinalizeCommand nest the elements at the
// depth given, and FinishReply ends it. Ready-made XML from the profile list or the sorter goes in
// through AddPassThrough, and its buffer is released only after FinishReply. Profile reports also
// hold the database lock from making the text to releasing it.
EOSSTS CDrvProcessCommands::CreateTaskReportLog(unsigned int a_u32LogType, bool a_blCheck) {
  CDatabase* database = m_pbody->pdatabase;
  // With a_blCheck set, the type must be among the current items of the DB_ID_LOG setting. Without
  // it the type goes to the device untested.
  if (a_blCheck) {
    CDbDatum* log = database->Find(DB_ID_LOG);
    if (!log || !database->EnumHasCurrentItem(log, (int)a_u32LogType)) {
      OSLOG(OS_LOG_ERROR, "GetLog failed...");
      ReplyStatus("fail");
      return OS_STS_FAIL;
    }
  }
  // The record belongs to the driver object and is not freed here. A missing driver and a missing
  // record take the same path, logged as -1.
  DeviceLog* record = m_pbody->pdriver ? m_pbody->pdriver->GetDeviceLog() : nullptr;
  if (!record) {
    OSLOG(OS_LOG_ERROR, "GetLog failed...%d", -1);
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  // The log type and firmware id must be in the record before GetLog is called. The file name and
  // data size are read back from the same record once it has succeeded.
  record->u32LogType = a_u32LogType;
  record->edbidfirmware = database->GetFirmware();
  const EDEVSTS sts = m_pbody->pdev->GetLog(record, true);
  if (sts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "GetLog failed...%d", (int)sts);
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  COsXmlTask* task = database->GetXmlTask();
  StartReply("success");
  task->StartCommand("reportdatafile", 1);
  task->AddArgument("id", m_pbody->commandarea.szId);
  task->AddArgument("filename", record->szFileName);
  task->AddArgument("datasize", record->iDataSize);
  task->FinalizeCommand("reportdatafile");
  FinishReply();
  return OS_STS_SUCCESS;
}

// Called with the database locked since the report was made: the text lies
// in the profile list's one builder until it is copied and released.
EOSSTS CDrvProcessCommands::ReplyProfileText(const char* a_szText, const char* a_szFailure) {
  CDatabase* database = m_pbody->pdatabase;
  if (!a_szText) {
    OSLOG(OS_LOG_ERROR, "%s", a_szFailure);
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  StartReply("success");
  database->GetXmlTask()->AddPassThrough(a_szText, 0, 0);
  FinishReply();
  database->ProfileFree();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::CreateTaskReportDataFile(const char* a_szId) {
  // The lock lives until the method returns, so it covers both the making of the text and its
  // copying in ReplyProfileText. Taking it only inside ReplyProfileText would let another thread's
  // report replace the text in between.
  DbLock lock(m_pbody->pdatabase);
  return ReplyProfileText(m_pbody->pdatabase->ProfileReportDataFile(a_szId), "ProfileReportDataFile failed...");
}

EOSSTS CDrvProcessCommands::CreateTaskReportProfileList() {
  CDatabase* database = m_pbody->pdatabase;
  DbLock lock(database);
  // The id of the request chooses the report: "profile" gives the single profile item, and any
  // other id gives the whole list.
  if (strcmp(m_pbody->commandarea.szId, "profile") == 0)
    return ReplyProfileText(database->ProfileReportProfileItem(1), "ProfileReportProfileItem failed");
  return ReplyProfileText(database->ProfileReportProfileList(), "ProfileReportProfileList failed");
}

EOSSTS CDrvProcessCommands::CreateTaskReportEcdoList() {
  CDatabase* database = m_pbody->pdatabase;
  COsXmlTask* task = database->GetXmlTask();
  StartReply("success");
  task->StartCommand("reportecdolist", 1);
  const DbEcdoHeader* header = database->DeviceGetEcdoHeader();
  // The table ends at its first entry with value 0 or at DB_ECDO_ENTRIES, whichever comes first.
  // With values 5, 7, 0, 9 two items are written and the 9 is not reached. A null header still
  // gives a success reply, with an empty list.
  for (int i = 0; header && i < DB_ECDO_ENTRIES && header->aentry[i].u32Value != 0; ++i) {
    task->StartCommand("ecdoitem", 2);
    task->AddArgument("ecdo", header->aentry[i].szName);
    task->AddArgument("text", header->aentry[i].szLabel);
    task->FinalizeCommand("ecdoitem");
  }
  task->FinalizeCommand("reportecdolist");
  FinishReply();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::CreateTaskReportIdList() {
  CDatabase* database = m_pbody->pdatabase;
  COsXmlTask* task = database->GetXmlTask();
  StartReply("success");
  task->StartCommand("reportidlist", 1);
  for (int id = 1; id < DB_ID_LAST; ++id) {
    if (!database->IsIdSupported((EDBID)id)) continue;
    const DbLookup2* record = database->LookupEdbid((EDBID)id);
    // A setting without a host name cannot be addressed by the host, so it is left out even though
    // it is supported. The tests run from record to pointer to first character, as each relies on
    // the one before.
    if (!record || !record->szDriverLexicon || !record->szDriverLexicon[0]) continue;
    task->StartCommand("iditem", 2);
    task->AddArgument("id", record->szDriverLexicon);
    task->FinalizeCommand("iditem");
  }
  task->FinalizeCommand("reportidlist");
  FinishReply();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::CreateTaskReportOutputImageCount() {
  CDatabase* database = m_pbody->pdatabase;
  CDbDatum* transfers = database->Find(DB_ID_XFERCOUNT);
  // The limits of both ranges below come from this setting, so its absence is settled before any
  // reply is opened.
  if (!transfers) {
    OSLOG(OS_LOG_PROGRAM, "hdbdatum is NULL for DB_ID_XFERCOUNT");
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  COsXmlTask* task = database->GetXmlTask();
  StartReply("success");
  // The first entry is the device's count for reportrange, the second the fixed 0 for
  // reportrangedefault. With a count of 5 the reply holds valuecurrent 5 and then 0, both with the
  // same minimum, maximum and step. The two arrays are read by the same index and must stay in
  // step.
  const int counts[] = {m_pbody->pdev->GetOutputImageCount(), 0};
  const char* const names[] = {"reportrange", "reportrangedefault"};
  for (int i = 0; i < 2; ++i) {
    task->StartCommand(names[i], 1);
    task->AddArgument("id", "outputimagecount");
    task->AddArgument("readonly", "true");
    task->AddArgument("valuecurrent", counts[i]);
    task->AddArgument("context", "$configuration");
    task->AddArgument("validcontext", "$configuration");
    task->StartCommand("range", 2);
    task->AddArgument("rangemin", database->RangeGetDefaultMin(transfers));
    task->AddArgument("rangemax", database->RangeGetDefaultMax(transfers));
    task->AddArgument("rangestep", database->RangeGetDefaultStep(transfers));
    task->FinalizeCommand("range");
    task->FinalizeCommand(names[i]);
  }
  FinishReply();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::CreateTaskReportCartridgeDetected() {
  CDatabase* database = m_pbody->pdatabase;
  // A scanner without this configuration entry is not asked at all. That is logged as information
  // and answered "fail", whereas a device that was asked and did not succeed is answered
  // "notavailable".
  if (!database->ConfigExists("cartridgedetect", DB_CONFIG_TARGET_SCANNER)) {
    OSLOG(OS_LOG_INFO, "GetCartridgeDetected not supported (no 'cartridgedetect')");
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  // The call returns only a status. The value reported is taken from the DB_ID_CARTRIDGEDETECTED
  // setting, looked up after the call.
  const EDEVSTS sts = m_pbody->pdev->GetCartridgeDetected();
  if (sts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "GetCartridgeDetected failed...%d", (int)sts);
    ReplyStatus("notavailable");
    return OS_STS_FAIL;
  }
  StartReply("success");
  if (CreateTaskReportContainer(database->Find(DB_ID_CARTRIDGEDETECTED)) != OS_STS_SUCCESS) {
    ReplyStatus("badvalue");
    return OS_STS_FAIL;
  }
  FinishReply();
  return OS_STS_SUCCESS;
}

EOSSTS CDrvProcessCommands::CreateTaskReportSorting(EDB_SORTER_FEATURE a_edbsorterfeature) {
  CDbSorter* sorter = m_pbody->pdatabase->GetDbSorter();
  if (!sorter) {
    OSLOG(OS_LOG_ERROR, "No Sorter data defined...");
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  // The rebuilt text is owned by this method and goes back through OsMemFree once the reply is
  // finished. A null result leaves nothing to free.
  char* text = sorter->ReconstructXML(a_edbsorterfeature, true);
  if (!text) {
    const char* name = CDbSorter::GetFeatureName(a_edbsorterfeature);
    OSLOG(OS_LOG_ERROR, "Sorter data pointer is NULL for <%s>", name ? name : "");
    ReplyStatus("fail");
    return OS_STS_FAIL;
  }
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  StartReply("success");
  task->StartCommand("sortmgrreply", 1);
  task->StartCommand("sortmgrreport", 2);
  task->AddPassThrough(text, 0, 0);
  task->FinalizeCommand("sortmgrreport");
  task->FinalizeCommand("sortmgrreply");
  FinishReply();
  OsMemFree(text);
  return OS_STS_SUCCESS;
}

// Reports text the caller supplies and keeps: unlike the overload taking a feature, this one frees
// nothing.
EOSSTS CDrvProcessCommands::CreateTaskReportSorting(const char* a_szType, const char* a_szText, bool a_blFailed) {
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  // The type "empty" counts as a good result only when the caller reports no failure. Without
  // text, "empty" and not failed gives success and no type argument, while "empty" and failed
  // gives "fail" with the type named.
  const bool empty = strcmp(a_szType, "empty") == 0 && !a_blFailed;
  if (!a_szText) {
    StartReply(empty ? "success" : "fail");
    // With no text the report stands at depth 1 by itself. The sortmgrreply element is put around
    // it only when there is text to carry.
    task->StartCommand("sortmgrreport", 1);
    if (!empty) task->AddArgument("sortmgrreporttype", a_szType);
    task->FinalizeCommand("sortmgrreport");
    FinishReply();
    return empty ? OS_STS_SUCCESS : OS_STS_FAIL;
  }
  StartReply("success");
  task->StartCommand("sortmgrreply", 1);
  task->StartCommand("sortmgrreport", 2);
  if (!empty) task->AddArgument("sortmgrreporttype", a_szType);
  task->AddPassThrough(a_szText, 0, 0);
  task->FinalizeCommand("sortmgrreport");
  task->FinalizeCommand("sortmgrreply");
  FinishReply();
  return OS_STS_SUCCESS;
}

// The reply is constant: it names the one feature "rulogprogress" and asks neither the database
// nor the device about it.
EOSSTS CDrvProcessCommands::CreateTaskSupported() {
  COsXmlTask* task = m_pbody->pdatabase->GetXmlTask();
  StartReply("success");
  task->StartCommand("supported", 1);
  task->AddArgument("id", "rulogprogress");
  task->FinalizeCommand("supported");
  FinishReply();
  return OS_STS_SUCCESS;
}
