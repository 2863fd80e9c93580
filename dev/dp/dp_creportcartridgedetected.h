// The imprinter cartridges the device found: the item list of
// DB_ID_CARTRIDGEDETECTED, "none" when it found none.
#ifndef DP_CREPORTCARTRIDGEDETECTED_H
#define DP_CREPORTCARTRIDGEDETECTED_H

#include "dev/dp/dp_creport.h"

class CReportCartridgeDetected {
 public:
  DP_HANDLER(CReportCartridgeDetected, EnterReportcartridgedetected);
  DP_HANDLER(CReportCartridgeDetected, ExitReportcartridgedetected);
  DP_HANDLER(CReportCartridgeDetected, EnterReportcartridgedetectedPrinter);
  DP_HANDLER(CReportCartridgeDetected, EnterReportcartridgedetectedPrinterValue);
};

#endif
