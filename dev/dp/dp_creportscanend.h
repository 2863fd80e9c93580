// The end of a scan: the job's multifeed and patch counts.  Each element is a model-configuration key of the scanner.
#ifndef DP_CREPORTSCANEND_H
#define DP_CREPORTSCANEND_H

#include "dev/dp/dp_creport.h"

class CReportScanEnd {
 public:
  DP_HANDLER(CReportScanEnd, EnterReportscanend);
  DP_HANDLER(CReportScanEnd, ExitReportscanend);
  DP_HANDLER(CReportScanEnd, EnterReportscanendMultifeedcount);
  DP_HANDLER(CReportScanEnd, EnterReportscanendPatchcountfront);
  DP_HANDLER(CReportScanEnd, EnterReportscanendPatchcountrear);
};

#endif
