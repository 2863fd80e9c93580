// The debug-log report: the file that holds the device's debug log.
#ifndef DP_CREPORTDEBUGLOG_H
#define DP_CREPORTDEBUGLOG_H

#include "dev/dp/dp_creport.h"

class CReportDebugLog {
 public:
  DP_HANDLER(CReportDebugLog, EnterReportdebuglog);
  DP_HANDLER(CReportDebugLog, ExitReportdebuglog);
  DP_HANDLER(CReportDebugLog, EnterReportdebuglogLogfilename);
};

#endif
