// The simulated flatbed's report: accepted, no effect.
#ifndef DP_CREPORTSIMULATIONFLATBED_H
#define DP_CREPORTSIMULATIONFLATBED_H

#include "dev/dp/dp_creport.h"

// Declares handlers for entering and leaving the simulated flatbed's report and for its id
// element, and has no data member.
class CReportSimulationFlatbed {
 public:
  DP_HANDLER(CReportSimulationFlatbed, EnterReportsimulationflatbed);
  DP_HANDLER(CReportSimulationFlatbed, ExitReportsimulationflatbed);
  DP_HANDLER(CReportSimulationFlatbed, EnterReportsimulationflatbedId);
};

#endif
