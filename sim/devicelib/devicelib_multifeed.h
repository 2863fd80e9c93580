/* The device stand-in's interactive multifeed: with the multifeed response
 * that holds the paper at the exit, a multifed sheet is held, its images
 * are reported for the user to see, then the end of the sheet and a
 * request proposing an action; the scan waits for the user input and goes
 * on as it says.  Called with the library's mutex held. */
#ifndef DEVICELIB_MULTIFEED_H
#define DEVICELIB_MULTIFEED_H

#include <stddef.h>

/* The sheet that SIM_DEVICELIB_MULTIFEED names for a multifeed, for a
 * host that cannot steer the library itself; 0 when none. */
int MultifeedScriptedSheet(void);
/* Back to no held sheet and no decision. */
void MultifeedReset(void);
/* A multifeed at the start of the sheet: 1 when the response holds the
 * sheet for the user, 0 when the job reports the multifeed as before. */
int MultifeedHold(int a_iSheet, const char* a_szResponse);
/* Whether the sheet's images are shown to the user. */
int MultifeedShowing(int a_iSheet);
/* The end of the held sheet: 1 when it is, and the request follows. */
int MultifeedEndOfSheet(int a_iSheet);
/* The step while a request is open: the request ("useraction", with its
 * report in a_szReport), "noimageready" until the user input comes, or
 * after it "endofoutput" for a stop; null when the scan goes on with the
 * next sheet (*a_piNext set) or nothing is held. */
const char* MultifeedPending(char* a_szReport, size_t a_size, int* a_piNext);
/* A userinput task from the driver: the decision, when one is asked. */
void MultifeedUserInput(const char* a_szTask);

#endif
