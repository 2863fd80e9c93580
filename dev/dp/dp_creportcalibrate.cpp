/*
 * Defines each handler with its exported twin; none reads the element's content.
 */
#include "dev/dp/dp_creportcalibrate.h"

DP_ACCEPT(CReportCalibrate, EnterReportcalibrate)
DP_ACCEPT(CReportCalibrate, ExitReportcalibrate)
DP_ACCEPT(CReportCalibrate, EnterReportcalibrateCalibrationtimeout)
