/* The device-manager stand-in's hold (devicelib_hold.c): a task of the
 * command a test names waits in ScannerEntry until the test lets it go, so
 * that the test can order what the driver does meanwhile. */
#ifndef SIM_DEVICELIB_HOLD_H
#define SIM_DEVICELIB_HOLD_H

/* Waits while the command is held; returns at once for any other. */
void HoldAwait(const char* a_szCommand);

/* Back to the state of a fresh load: nothing held, no call waiting. */
void HoldReset(void);

#endif
