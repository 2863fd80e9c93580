/*
 * Defines the handlers of the text setting's report through DP_ACCEPT alone.
 */
#include "dev/dp/dp_creportstring.h"

DP_ACCEPT(CReportString, EnterReportstring)
DP_ACCEPT(CReportString, ExitReportstring)
DP_ACCEPT(CReportString, EnterReportstringId)
DP_ACCEPT(CReportString, EnterReportstringStringmaxlength)
