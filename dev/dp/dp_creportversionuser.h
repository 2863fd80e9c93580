// The versions a user is shown: device manager, firmware, image-processing
// component and device of the current half, and the GUI.
#ifndef DP_CREPORTVERSIONUSER_H
#define DP_CREPORTVERSIONUSER_H

#include "dev/dp/dp_creport.h"

class CReportVersionUser {
 public:
  DP_HANDLER(CReportVersionUser, EnterReportversionuser);
  DP_HANDLER(CReportVersionUser, ExitReportversionuser);
  DP_HANDLER(CReportVersionUser, EnterReportversionuserVersiondevicemanager);
  DP_HANDLER(CReportVersionUser, EnterReportversionuserVersionfirmware);
  DP_HANDLER(CReportVersionUser, EnterReportversionuserVersionzibro);
  DP_HANDLER(CReportVersionUser, EnterReportversionuserVersiondevice);
  DP_HANDLER(CReportVersionUser, EnterReportversionuserVersionui);
};

#endif
