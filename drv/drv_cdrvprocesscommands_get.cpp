// The handlers of get and its reports.  These commands are not carried out by
// the driver yet: each answers fail and leaves the command state as it was.
#include "drv/drv_cdrvprocesscommands.h"

DRV_HANDLERS_GET(DRV_PENDING_HANDLER)
