/*
 * Passes the lampwarmuptime element to DpConfigNumber as a key of the scanner's configuration and
 * returns that call's status unchanged.
 */
#include "dev/dp/dp_creportlampstatus.h"

DP_ACCEPT(CReportLampStatus, EnterReportlampstatus)
DP_ACCEPT(CReportLampStatus, ExitReportlampstatus)

EOSSTS CReportLampStatus::EnterReportlampstatusLampwarmuptime(OsXmlCallback* a_posxmlcallback) {
  return DpConfigNumber(a_posxmlcallback, "lampwarmuptime", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportLampStatus, EnterReportlampstatusLampwarmuptime)
