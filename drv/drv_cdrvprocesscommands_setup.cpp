// The handlers of setup, sorting, stamps, panel buttons, device status, TWAIN
// Direct and the UI.  These commands are not carried out by the driver yet:
// each answers fail and leaves the command state as it was.
#include "drv/drv_cdrvprocesscommands.h"

DRV_HANDLERS_SETUP(DRV_PENDING_HANDLER)
