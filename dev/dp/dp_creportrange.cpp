/*
 * Defines the range report's handlers entirely through DP_ACCEPT, with no code written out for an
 * element.
 */
#include "dev/dp/dp_creportrange.h"

DP_ACCEPT(CReportRange, EnterReportrange)
DP_ACCEPT(CReportRange, ExitReportrange)
DP_ACCEPT(CReportRange, EnterReportrangeId)
DP_ACCEPT(CReportRange, EnterReportrangeRangemin)
DP_ACCEPT(CReportRange, EnterReportrangeRangemax)
DP_ACCEPT(CReportRange, EnterReportrangeRangestep)
