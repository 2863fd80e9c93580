// The flatbed resource of a device: the model folder of the flatbed's own
// library and the flatbed's device type and device file.
#ifndef DP_CREPORTRESOURCE_H
#define DP_CREPORTRESOURCE_H

#include "dev/dp/dp_creport.h"

class CReportResource {
 public:
  DP_HANDLER(CReportResource, EnterReportresource);
  DP_HANDLER(CReportResource, ExitReportresource);
  DP_HANDLER(CReportResource, EnterReportresourceFlatbed);
  DP_HANDLER(CReportResource, EnterReportresourceResourceDevicetype);
  DP_HANDLER(CReportResource, EnterReportresourceResourceDevicefilename);
};

#endif
