// The serial-number report.
#ifndef DP_CREPORTSERIALNUMBER_H
#define DP_CREPORTSERIALNUMBER_H

#include "dev/dp/dp_creport.h"

// Declares handlers for entering and leaving the report and for the serialnumber element inside
// it, and has no data member.
class CReportSerialNumber {
 public:
  DP_HANDLER(CReportSerialNumber, EnterReportserialnumber);
  DP_HANDLER(CReportSerialNumber, ExitReportserialnumber);
  DP_HANDLER(CReportSerialNumber, EnterReportserialnumberSerialnumber);
};

#endif
