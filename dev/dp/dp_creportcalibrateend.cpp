/*
 * Stores the front and rear magnification results as texts, without parsing or checking them. Each
 * is written as its own element is entered, so a report carrying only one leaves the other key as
 * it was.
 */
#include "dev/dp/dp_creportcalibrateend.h"

DP_ACCEPT(CReportCalibrateEnd, EnterReportcalibrateend)
DP_ACCEPT(CReportCalibrateEnd, ExitReportcalibrateend)

EOSSTS CReportCalibrateEnd::EnterReportcalibrateendMagnificationtestresultfront(OsXmlCallback* a_posxmlcallback) {
  return DpConfigText(a_posxmlcallback, "magnificationtestresultfront", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportCalibrateEnd, EnterReportcalibrateendMagnificationtestresultfront)

EOSSTS CReportCalibrateEnd::EnterReportcalibrateendMagnificationtestresultrear(OsXmlCallback* a_posxmlcallback) {
  return DpConfigText(a_posxmlcallback, "magnificationtestresultrear", DB_CONFIG_TARGET_SCANNER);
}
DP_TWIN(CReportCalibrateEnd, EnterReportcalibrateendMagnificationtestresultrear)
