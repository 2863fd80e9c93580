/*
 * Stores three counts from the end of a scan as numbers in the scanner's configuration, one
 * handler for each element. Each passes its own key to DpConfigNumber and returns that status; the
 * handlers share no state and need no order among themselves.
 */
#include "dev/dp/dp_creportscanend.h"

DP_ACCEPT(CReportScanEnd, EnterReportscanend)
DP_ACCEPT(CReportScanEnd, ExitReportscanend)

EOSSTS CReportScanEnd::EnterReportscanendMultifeedcount(OsXmlCallback* a_posxmlcallback) {
  return DpConfigNumber(a_posxmlcallback, "multifeedcount", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportScanEnd, EnterReportscanendMultifeedcount)

EOSSTS CReportScanEnd::EnterReportscanendPatchcountfront(OsXmlCallback* a_posxmlcallback) {
  return DpConfigNumber(a_posxmlcallback, "patchcountfront", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportScanEnd, EnterReportscanendPatchcountfront)

EOSSTS CReportScanEnd::EnterReportscanendPatchcountrear(OsXmlCallback* a_posxmlcallback) {
  return DpConfigNumber(a_posxmlcallback, "patchcountrear", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportScanEnd, EnterReportscanendPatchcountrear)
