// The calibration report: accepted, no effect.
#ifndef DP_CREPORTCALIBRATE_H
#define DP_CREPORTCALIBRATE_H

#include "dev/dp/dp_creport.h"

// Holds no state. The twins cast the record's pvObject to this class unchecked, so the registered
// object must be of this type.
class CReportCalibrate {
 public:
  DP_HANDLER(CReportCalibrate, EnterReportcalibrate);
  DP_HANDLER(CReportCalibrate, ExitReportcalibrate);
  DP_HANDLER(CReportCalibrate, EnterReportcalibrateCalibrationtimeout);
};

#endif
