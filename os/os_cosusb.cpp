#include "os/os_cosusb.h"

// No resolver object exists until device access is built: nothing to clean.
void OsUsbCleanupStatic() {}
