// Device access over USB and network pipes.  The platform core needs only
// the static clean-up so far.
#ifndef OS_COSUSB_H
#define OS_COSUSB_H

// Destroys the process-wide DNS resolver object when it exists.
void OsUsbCleanupStatic();

#endif
