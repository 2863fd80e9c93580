/*
 * Hands the serialnumber element to DpSerialNumber and returns its status; the handlers of the
 * enclosing element come from DP_ACCEPT.
 */
#include "dev/dp/dp_creportserialnumber.h"

DP_ACCEPT(CReportSerialNumber, EnterReportserialnumber)
DP_ACCEPT(CReportSerialNumber, ExitReportserialnumber)

EOSSTS CReportSerialNumber::EnterReportserialnumberSerialnumber(OsXmlCallback* a_posxmlcallback) {
  return DpSerialNumber(a_posxmlcallback);
}
DP_TWIN(CReportSerialNumber, EnterReportserialnumberSerialnumber)
