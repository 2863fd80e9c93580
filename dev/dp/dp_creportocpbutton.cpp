/*
 * Hands the button element to DpConfigNumber under the scanner key ocpbutton and returns that
 * call's status unchanged.
 */
#include "dev/dp/dp_creportocpbutton.h"

DP_ACCEPT(CReportOcpButton, EnterReportOcpButton)
DP_ACCEPT(CReportOcpButton, ExitReportOcpButton)

EOSSTS CReportOcpButton::EnterReportOcpButtonOcpButton(OsXmlCallback* a_posxmlcallback) {
  return DpConfigNumber(a_posxmlcallback, "ocpbutton", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportOcpButton, EnterReportOcpButtonOcpButton)
