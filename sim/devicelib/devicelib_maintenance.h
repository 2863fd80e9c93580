/* The device-manager stand-in's maintenance side (devicelib_maintenance.c):
 * calibration, logs with the data files it writes, custom colour-dropout
 * lists, and the colour amounts its image reports carry for learning
 * scans, with the switches a test steers them by. */
#ifndef SIM_DEVICELIB_MAINTENANCE_H
#define SIM_DEVICELIB_MAINTENANCE_H

#include <stddef.h>

/* The status word of a maintenance command when a switch decides it, or
 * NULL for the library's own word. */
const char* MaintenanceWord(const char* a_szCommand);

/* The reports of a maintenance command written into a_szOut (empty when
 * the command is not one of them). */
void MaintenanceReports(const char* a_szCommand, const char* a_szTask, char* a_szOut, size_t a_size);

/* The elements an image report carries besides the page's own (empty
 * unless a test asked for colour amounts). */
void MaintenanceImageElements(char* a_szOut, size_t a_size);

/* Elements the feeder's inquiry adds (the custom colour-dropout feature,
 * and any a test gave, on request). */
void MaintenanceInquiryElements(char* a_szOut, size_t a_size);

/* What the feeder's paper sensor reports: "false" while a test keeps the
 * feeder empty, else "true". */
const char* MaintenancePaperDetected(void);

/* Back to the state of a fresh load. */
void MaintenanceReset(void);

#endif
