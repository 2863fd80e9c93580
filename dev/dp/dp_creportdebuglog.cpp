#include "dev/dp/dp_creportdebuglog.h"

#include "dev/dev_types.h"
#include "os/os_cosstring.h"

DP_ACCEPT(CReportDebugLog, EnterReportdebuglog)
DP_ACCEPT(CReportDebugLog, ExitReportdebuglog)

EOSSTS CReportDebugLog::EnterReportdebuglogLogfilename(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback))
    COsString::SStrCpy(log->szFileName, sizeof log->szFileName, DpContent(a_posxmlcallback));
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDebugLog, EnterReportdebuglogLogfilename)
