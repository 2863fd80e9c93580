// The device's command list: accepted, no effect.
#ifndef DP_CREPORTCOMMANDS_H
#define DP_CREPORTCOMMANDS_H

#include "dev/dp/dp_creport.h"

class CReportCommands {
 public:
  DP_HANDLER(CReportCommands, EnterReportcommands);
  DP_HANDLER(CReportCommands, ExitReportcommands);
  DP_HANDLER(CReportCommands, EnterReportcommandsCommand);
};

#endif
