// The lamps: their warm-up time in seconds.  Each element is a model-configuration key of the scanner.
#ifndef DP_CREPORTLAMPSTATUS_H
#define DP_CREPORTLAMPSTATUS_H

#include "dev/dp/dp_creport.h"

class CReportLampStatus {
 public:
  DP_HANDLER(CReportLampStatus, EnterReportlampstatus);
  DP_HANDLER(CReportLampStatus, ExitReportlampstatus);
  DP_HANDLER(CReportLampStatus, EnterReportlampstatusLampwarmuptime);
};

#endif
