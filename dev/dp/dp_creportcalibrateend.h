// The end of a calibration: the magnification test results.  Each element is a model-configuration key of the scanner.
#ifndef DP_CREPORTCALIBRATEEND_H
#define DP_CREPORTCALIBRATEEND_H

#include "dev/dp/dp_creport.h"

class CReportCalibrateEnd {
 public:
  DP_HANDLER(CReportCalibrateEnd, EnterReportcalibrateend);
  DP_HANDLER(CReportCalibrateEnd, ExitReportcalibrateend);
  DP_HANDLER(CReportCalibrateEnd, EnterReportcalibrateendMagnificationtestresultfront);
  DP_HANDLER(CReportCalibrateEnd, EnterReportcalibrateendMagnificationtestresultrear);
};

#endif
