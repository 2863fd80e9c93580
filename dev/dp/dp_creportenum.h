// A report of one value list: accepted, no effect.
#ifndef DP_CREPORTENUM_H
#define DP_CREPORTENUM_H

#include "dev/dp/dp_creport.h"

class CReportEnum {
 public:
  DP_HANDLER(CReportEnum, EnterReportenum);
  DP_HANDLER(CReportEnum, ExitReportenum);
  DP_HANDLER(CReportEnum, EnterReportenumId);
  DP_HANDLER(CReportEnum, EnterReportenumValue);
};

#endif
