/* Where the device-manager stand-in's page images come from: made in
 * process, or read from the model's scanner through the driver's exported
 * device access.  Stand-in only. */
#ifndef DEVICEPAGES_H
#define DEVICEPAGES_H

#include "simpage.h"

#ifdef __cplusplus
extern "C" {
#endif

/* At an interface open: with DEVICELIB_DEVICEACCESS set to 1 and a task
 * that does not turn simulation on, the model's scanner is found and
 * opened through the driver's device access; otherwise the pages stay
 * made in process.  0 unless a scanner was to be opened and could not be. */
int DevicePagesOpen(const char* a_szModel, const char* a_szTask);
/* At an interface close: the scanner is closed and let go. */
void DevicePagesClose(void);
/* One page into a file, as SimWritePage writes it: from the scanner when
 * one is open, else made here.  The file's size, or -1. */
long DevicePageWrite(const char* a_szPath, const struct SimPage* a_ppage);
/* "simulated", or the wire the pages come over ("usb", "ether"). */
const char* DevicePagesSource(void);
/* Pages read from a scanner since the library was loaded. */
int DevicePagesRead(void);

#ifdef __cplusplus
}
#endif

#endif
