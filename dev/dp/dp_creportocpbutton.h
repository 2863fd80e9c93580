// The operator-panel button last pressed.  Each element is a model-configuration key of the scanner.
#ifndef DP_CREPORTOCPBUTTON_H
#define DP_CREPORTOCPBUTTON_H

#include "dev/dp/dp_creport.h"

class CReportOcpButton {
 public:
  DP_HANDLER(CReportOcpButton, EnterReportOcpButton);
  DP_HANDLER(CReportOcpButton, ExitReportOcpButton);
  DP_HANDLER(CReportOcpButton, EnterReportOcpButtonOcpButton);
};

#endif
