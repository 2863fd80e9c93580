// The end of a setup: its content is the device's message, kept in the
// database's device message buffer.
#ifndef DP_CREPORTSETUPEND_H
#define DP_CREPORTSETUPEND_H

#include "dev/dp/dp_creport.h"

class CReportSetupEnd {
 public:
  DP_HANDLER(CReportSetupEnd, EnterReportsetupend);
};

#endif
