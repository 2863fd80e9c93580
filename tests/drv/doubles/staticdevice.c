/* A double of a model's device library as the driver's static-address road
 * loads it: ScannerEntry answers an interfaceopen with a device list and an
 * interfaceclose with success.  The environment steers it:
 *   DOUBLE_DEVICE_RECORD   a file each task is appended to, followed by a
 *                          line "==== end of task ===="
 *   DOUBLE_DEVICE_STARTED  a file made when a task arrives
 *   DOUBLE_DEVICE_RELEASE  a file whose appearance the interfaceopen waits
 *                          for (at most a minute), so that a test can hold
 *                          a task of the driver running */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#define EXPORT __attribute__((visibility("default")))

static const char kOpenReply[] =
    "<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000001'>\n"
    "\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n"
    "\t<reportdevicelist>\n"
    "\t\t<device>\n\t\t\t<model>simduplex</model>\n\t\t\t<ipdns>10.0.0.7</ipdns>\n\t\t</device>\n"
    "\t</reportdevicelist>\n"
    "</task>\n";
static const char kCloseReply[] =
    "<task bytes='00000000000000000000' id='00000000000000000002' reply='00000000000000000001'>\n"
    "\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n"
    "</task>\n";

static void Append(const char* variable, const char* text) {
  const char* path = getenv(variable);
  if (!path || !path[0]) return;
  FILE* f = fopen(path, "ae");
  if (!f) return;
  if (text) fprintf(f, "%s\n==== end of task ====\n", text);
  fclose(f);
}

static void WaitForRelease(void) {
  const char* path = getenv("DOUBLE_DEVICE_RELEASE");
  if (!path || !path[0]) return;
  const struct timespec step = {0, 10 * 1000 * 1000};
  for (int i = 0; i < 6000 && access(path, F_OK) != 0; ++i) nanosleep(&step, NULL);
}

EXPORT const char* ScannerEntry(const char* task) {
  Append("DOUBLE_DEVICE_RECORD", task);
  Append("DOUBLE_DEVICE_STARTED", NULL);
  if (task && strstr(task, "<interfaceopen>")) {
    WaitForRelease();
    return kOpenReply;
  }
  return kCloseReply;
}
