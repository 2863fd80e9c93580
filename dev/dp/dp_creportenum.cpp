/*
 * Takes the elements of a value-list report through DP_ACCEPT alone.
 */
#include "dev/dp/dp_creportenum.h"

DP_ACCEPT(CReportEnum, EnterReportenum)
DP_ACCEPT(CReportEnum, ExitReportenum)
DP_ACCEPT(CReportEnum, EnterReportenumId)
DP_ACCEPT(CReportEnum, EnterReportenumValue)
