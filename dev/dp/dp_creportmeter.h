// The meter report: the device's meters, stored as device values.
#ifndef DP_CREPORTMETER_H
#define DP_CREPORTMETER_H

#include "dev/dp/dp_creport.h"

// The report's elements: the handler's name after EnterReportmeter, and the
// element.  The grammar is built from the same list.
#define DP_REPORTMETER_ELEMENTS(X)  \
  X(Meterfirstscan, meterfirstscan) \
  X(Meterlampfront, meterlampfront) \
  X(Meterlamprear, meterlamprear)   \
  X(Meterpagecount, meterpagecount) \
  X(Meterpower, meterpower)         \
  X(Meterrearexit, meterrearexit)   \
  X(Metertransport, metertransport) \
  X(Metertray, metertray)

class CReportMeter {
 public:
  DP_HANDLER(CReportMeter, EnterReportmeter);
  DP_HANDLER(CReportMeter, ExitReportmeter);
#define DP_REPORTMETER_DECLARE(name, element) DP_HANDLER(CReportMeter, EnterReportmeter##name);
  DP_REPORTMETER_ELEMENTS(DP_REPORTMETER_DECLARE)
#undef DP_REPORTMETER_DECLARE
};

#endif
