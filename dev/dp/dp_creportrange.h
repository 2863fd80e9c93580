// A report of one range: accepted, no effect.
#ifndef DP_CREPORTRANGE_H
#define DP_CREPORTRANGE_H

#include "dev/dp/dp_creport.h"

// Declares, through DP_HANDLER, handlers for entering and leaving the range report and for its id,
// rangemin, rangemax and rangestep elements, and has no data member.
class CReportRange {
 public:
  DP_HANDLER(CReportRange, EnterReportrange);
  DP_HANDLER(CReportRange, ExitReportrange);
  DP_HANDLER(CReportRange, EnterReportrangeId);
  DP_HANDLER(CReportRange, EnterReportrangeRangemin);
  DP_HANDLER(CReportRange, EnterReportrangeRangemax);
  DP_HANDLER(CReportRange, EnterReportrangeRangestep);
};

#endif
