/* The device-event library stand-in: the library the driver's DeviceEvent
 * entry forwards every task to, and the scanner service's event entry of
 * network scanners (DeviceEventHttp, below).  It records each task it receives and
 * answers success; the environment steers it:
 *   SIM_DEVNOTIFY_RECORD  a file each task is appended to, followed by a
 *                         line "==== end of task ===="
 *   SIM_DEVNOTIFY_ANSWER  "fail" answers a task with status fail,
 *                         "none" answers nothing (a null reply)
 * The reply stays valid until the next call. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#define EXPORT __attribute__((visibility("default")))

static const char kSuccess[] =
    "<task bytes='00000000000000000157' id='00000000000000000000' reply='00000000000000000000'>\n"
    "\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n</task>\n";
static const char kFail[] =
    "<task bytes='00000000000000000154' id='00000000000000000000' reply='00000000000000000000'>\n"
    "\t<reportstatus>\n\t\t<status>fail</status>\n\t</reportstatus>\n</task>\n";

static void Record(const char* task) {
  const char* path = getenv("SIM_DEVNOTIFY_RECORD");
  if (!path || !path[0]) return;
  FILE* f = fopen(path, "ae");
  if (!f) return;
  fprintf(f, "%s\n==== end of task ====\n", task ? task : "(null)");
  fclose(f);
}

/* Both entries answer alike; each calls this directly, so that a program
 * exporting a DeviceEvent of its own (the driver) cannot stand in. */
static const char* Answer(const char* task) {
  Record(task);
  const char* answer = getenv("SIM_DEVNOTIFY_ANSWER");
  if (answer && strcmp(answer, "none") == 0) return NULL;
  if (answer && strcmp(answer, "fail") == 0) return kFail;
  return kSuccess;
}

EXPORT const char* DeviceEvent(const char* task) { return Answer(task); }

/* The network scanners' event entry the scanner service's button
 * monitoring opens (interfaceopen, monitorbegin, userchanged, monitorend,
 * interfaceclose).  Each task is recorded as DeviceEvent records it and
 * answered with SIM_DEVNOTIFY_ANSWER's word, else success.  Installed as a
 * model's "devnotify" library, the test gives it a DEVICECONFIG naming
 * "OS_USBPIPE_BULKOUTINTERRUPT". */
EXPORT const char* DeviceEventHttp(const char* task) { return Answer(task); }
