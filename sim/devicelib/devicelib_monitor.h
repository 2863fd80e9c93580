/* The device-manager stand-in as the device monitor's model library: what
 * the scanner service's per-device cache sends it and the button presses
 * it reports back (devicelib_monitor.c). */
#ifndef SIM_DEVICELIB_MONITOR_H
#define SIM_DEVICELIB_MONITOR_H

#include <stddef.h>

/* Sees every task ScannerEntry receives; the status word the monitor side
 * answers with ("busy" while a test asked for it), or NULL for the
 * library's own word. */
const char* MonitorObserve(const char* a_szCommand, const char* a_szTask);

/* The model folder (the folder above "lib") and the file's own name. */
void Identity(char* a_szFolder, char* a_szFile);

#endif
