/*
 * Stores a report's message text through DpStoreDeviceMessage, which passes the element's content
 * to the database's SetData; EnterReportMessage adds only its failure text.
 */
#include "dev/dp/dp_creportmessage.h"

#include "db/db_cdatabase.h"
#include "os/os_coslog.h"

EOSSTS DpStoreDeviceMessage(OsXmlCallback* a_posxmlcallback, const char* a_szFailure) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  // Having no database counts as success; only a failed SetData is logged and returns OS_STS_FAIL.
  if (!database) return OS_STS_SUCCESS;
  if (database->SetData(DpContent(a_posxmlcallback), false) == DB_STS_SUCCESS) return OS_STS_SUCCESS;
  OSLOG(OS_LOG_ERROR, "%s", a_szFailure);
  return OS_STS_FAIL;
}

EOSSTS CReportMessage::EnterReportMessage(OsXmlCallback* a_posxmlcallback) {
  return DpStoreDeviceMessage(a_posxmlcallback, "Fail to set the <reportmessage>");
}
DP_TWIN(CReportMessage, EnterReportMessage)
