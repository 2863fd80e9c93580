/* The stand-in's hold: DevicelibHold names a command whose tasks wait in
 * ScannerEntry, DevicelibHeld tells how many wait now, DevicelibRelease
 * lets them go and holds nothing more. */
#include "devicelib_hold.h"

#include <pthread.h>
#include <stdio.h>
#include <string.h>

#define DEVICELIB_EXPORT __attribute__((visibility("default")))

static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_changed = PTHREAD_COND_INITIALIZER;
static char s_szHeld[64];
static int s_iWaiting;

void HoldAwait(const char* a_szCommand) {
  pthread_mutex_lock(&s_mutex);
  if (s_szHeld[0] && !strcmp(s_szHeld, a_szCommand)) {
    s_iWaiting++;
    pthread_cond_broadcast(&s_changed);
    while (s_szHeld[0] && !strcmp(s_szHeld, a_szCommand)) pthread_cond_wait(&s_changed, &s_mutex);
    s_iWaiting--;
  }
  pthread_mutex_unlock(&s_mutex);
}

void HoldReset(void) {
  pthread_mutex_lock(&s_mutex);
  s_szHeld[0] = 0;
  pthread_cond_broadcast(&s_changed);
  pthread_mutex_unlock(&s_mutex);
}

/* Tasks of the command wait from now on, until the release. */
DEVICELIB_EXPORT void DevicelibHold(const char* a_szCommand) {
  pthread_mutex_lock(&s_mutex);
  snprintf(s_szHeld, sizeof s_szHeld, "%s", a_szCommand ? a_szCommand : "");
  pthread_mutex_unlock(&s_mutex);
}

/* How many tasks wait in the hold now. */
DEVICELIB_EXPORT int DevicelibHeld(void) {
  pthread_mutex_lock(&s_mutex);
  const int waiting = s_iWaiting;
  pthread_mutex_unlock(&s_mutex);
  return waiting;
}

/* The waiting tasks go on; nothing is held any more. */
DEVICELIB_EXPORT void DevicelibRelease(void) { HoldReset(); }
