// The DataEntry entry: device data without a scanning session.  Until the
// device layer serves device data, the entry stays closed: interfaceclose
// is answered success and every other task fail.
#include "drv/driverentry.h"

#include <cerrno>

#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_coslog.h"
#include "os/os_cosxmltask.h"

OS_EXTERN_C const char* DataEntry(const char* a_szTask) {
  errno = 0;
  if (!a_szTask) {
    OSLOG(OS_LOG_PROGRAM, "a_szTask is null");
    return COsXmlTask::ReportStatusFail();
  }
  CDrvTaskCommands commands;
  commands.Scan(a_szTask);
  return commands.Has(DRV_COMMAND_INTERFACECLOSE) ? COsXmlTask::ReportStatusSuccess()
                                                  : COsXmlTask::ReportStatusFail();
}
