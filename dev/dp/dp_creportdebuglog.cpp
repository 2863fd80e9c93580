/*
 * Copies the log file name from a debug-log report into the device log record, when the parse has
 * one.
 */
#include "dev/dp/dp_creportdebuglog.h"

#include "dev/dev_types.h"

DP_ACCEPT(CReportDebugLog, EnterReportdebuglog)
DP_ACCEPT(CReportDebugLog, ExitReportdebuglog)

EOSSTS CReportDebugLog::EnterReportdebuglogLogfilename(OsXmlCallback* a_posxmlcallback) {
  if (DeviceLog* log = DpDeviceLog(a_posxmlcallback)) DpCopy(log->szFileName, a_posxmlcallback);
  return OS_STS_SUCCESS;
}
DP_TWIN(CReportDebugLog, EnterReportdebuglogLogfilename)
