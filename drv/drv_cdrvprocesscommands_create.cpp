// The handlers of create, destroy, import and export.  These commands are not
// carried out by the driver yet: each answers fail and leaves the command
// state as it was.
#include "drv/drv_cdrvprocesscommands.h"

DRV_HANDLERS_CREATE(DRV_PENDING_HANDLER)
