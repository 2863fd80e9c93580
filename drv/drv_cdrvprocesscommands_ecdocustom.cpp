// The handlers of custom document types and automatic colour learning.  These
// commands are not carried out by the driver yet: each answers fail and leaves
// the command state as it was.
#include "drv/drv_cdrvprocesscommands.h"

DRV_HANDLERS_ECDOCUSTOM(DRV_PENDING_HANDLER)
