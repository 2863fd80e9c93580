// A report of one text setting: accepted, no effect.
#ifndef DP_CREPORTSTRING_H
#define DP_CREPORTSTRING_H

#include "dev/dp/dp_creport.h"

class CReportString {
 public:
  DP_HANDLER(CReportString, EnterReportstring);
  DP_HANDLER(CReportString, ExitReportstring);
  DP_HANDLER(CReportString, EnterReportstringId);
  DP_HANDLER(CReportString, EnterReportstringStringmaxlength);
};

#endif
