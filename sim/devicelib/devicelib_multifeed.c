/* The interactive multifeed of the device stand-in; see the header. */
#include "devicelib_multifeed.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "simpage.h"

/* A held sheet moves from HELD_SHOWING through HELD_ENDED, HELD_ASKED and HELD_DECIDED back to
   HELD_NONE. MultifeedPending makes the steps out of HELD_ENDED and HELD_DECIDED, so a hold
   finishes only if it is called again after the user input. */
enum { HELD_NONE, HELD_SHOWING, HELD_ENDED, HELD_ASKED, HELD_DECIDED };

/* What the scanner proposes for a held sheet: keep its images and go on. */
static const char s_szProposed[] = "continue";

static int s_iState;
static int s_iHeldSheet;
static char s_szDecision[64];

int MultifeedScriptedSheet(void) {
  const char* sheet = getenv("SIM_DEVICELIB_MULTIFEED");
  /* Text that does not start with a number gives 0 from atoi, the same as an unset variable. */
  return sheet ? atoi(sheet) : 0;
}

void MultifeedReset(void) {
  s_iState = HELD_NONE;
  s_iHeldSheet = 0;
  s_szDecision[0] = 0;
}

int MultifeedHold(int a_iSheet, const char* a_szResponse) {
  if (!a_szResponse || strcmp(a_szResponse, "interactiveholdpaperatexit") != 0) return 0;
  s_iState = HELD_SHOWING;
  s_iHeldSheet = a_iSheet;
  return 1;
}

int MultifeedShowing(int a_iSheet) { return s_iState == HELD_SHOWING && s_iHeldSheet == a_iSheet; }

int MultifeedEndOfSheet(int a_iSheet) {
  if (!MultifeedShowing(a_iSheet)) return 0;
  s_iState = HELD_ENDED;
  return 1;
}

const char* MultifeedPending(char* a_szReport, size_t a_size, int* a_piNext) {
  *a_piNext = 0;
  switch (s_iState) {
    case HELD_ENDED:
      snprintf(a_szReport, a_size, "\t<reportuseraction>\n\t\t<useraction>%s</useraction>\n\t</reportuseraction>\n",
               s_szProposed);
      /* Moving on here sends the request once; later calls wait in HELD_ASKED. */
      s_iState = HELD_ASKED;
      return "useraction";
    case HELD_ASKED:
      return "noimageready";
    case HELD_DECIDED:
      s_iState = HELD_NONE;
      /* Only the exact word "stop" ends the output; anything else goes on with the next sheet. */
      if (!strcmp(s_szDecision, "stop")) return "endofoutput";
      *a_piNext = 1;
      return NULL;
    default:
      return NULL;
  }
}

void MultifeedUserInput(const char* a_szTask) {
  char action[64];
  SimContent(a_szTask, "useraction", action, sizeof action);
  /* Input before the request or after a decision is dropped, so the first answer stands. */
  if (s_iState != HELD_ASKED) return;
  snprintf(s_szDecision, sizeof s_szDecision, "%s", action);
  s_iState = HELD_DECIDED;
}
