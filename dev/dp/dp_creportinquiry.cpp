#include "dev/dp/dp_creportinquiry.h"

#include "db/db_cdatabase.h"
#include "os/os_coslog.h"

// A slot already filled for this half and kind ends the parse.
EOSSTS CReportInquiry::EnterReportinquiry(OsXmlCallback* a_posxmlcallback) {
  CDatabase* database = DpDatabase(a_posxmlcallback);
  if (!database) return OS_STS_SUCCESS;
  if (database->ConfigLoadReportInquiry(DpContent(a_posxmlcallback), 0, m_blInterfaceOpen, false, m_edbidfirmware))
    return OS_STS_SUCCESS;
  OSLOG(OS_LOG_PROGRAM, "ConfigLoadReportInquiry failed...");
  return OS_STS_FAIL;
}
DP_TWIN(CReportInquiry, EnterReportinquiry)
