/* The device-manager stand-in as the scanner service loads it for button
 * monitoring.
 *
 * The service's cache entry opens a session (interfaceopen, resourcelock,
 * sessionbegin with monitorbuttonevents, setocpbuttons, registercallback
 * of "buttonevent" and "connectionchange", resourceunlock) and closes it
 * (sessionend, interfaceclose); ScannerEntry answers each with the
 * library's own word.  Here:
 *   - a test may ask for "busy" a number of times (DevicelibBusy);
 *   - every task is appended to the file SIM_DEVICELIB_RECORD names when
 *     the library is first used, if any, followed by a line
 *     "==== end of task ====";
 *   - from sessionbegin to sessionend a thread of the library's own
 *     delivers presses and connection changes: those a test asks for
 *     (DevicelibPress), and those written to the file SIM_DEVICELIB_TRIGGER
 *     names ("button N" or "offline", one per line; the file is removed
 *     once read).  A press calls the "buttonevent" callback with its text
 *     and a device record naming this model's folder; "offline" calls
 *     "connectionchange" with <deviceonline>false</deviceonline>.  Events
 *     wait until the "buttonevent" callback is registered. */
#define _GNU_SOURCE
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include "devicelib_monitor.h"
#include "simpage.h"

#define DEVICELIB_EXPORT __attribute__((visibility("default")))

enum {
  BUSY_KEPT = 16,
  EVENTS_KEPT = 64,
  RECORD_SIZE = 6200,     /* the device record the service's library interface passes */
  RECORD_FOLDER = 1025,   /* its model folder, 32 bytes */
  RECORD_VID = 332,
  RECORD_PID = 336,
};

typedef int (*TextCallback)(const char*);
typedef int (*PressCallback)(const char*, void*);

struct Busy {
  char szCommand[64];
  int iLeft;
};

static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_wake = PTHREAD_COND_INITIALIZER;
static struct Busy s_busy[BUSY_KEPT];
static int s_busyCount;
static PressCallback s_pfnButton;
static unsigned long long s_u64ButtonArgument;
static TextCallback s_pfnConnection;
static unsigned long long s_u64ConnectionArgument;
static char s_aszEvents[EVENTS_KEPT][64];
static int s_eventCount;
static pthread_t s_thread;
static int s_threadRunning;
static int s_stop;

/* The record file is named by whoever starts the process, so the name is
 * read once rather than looked up in the environment for every task. */
static pthread_once_t s_recordOnce = PTHREAD_ONCE_INIT;
static const char* s_szRecordPath;

static void ReadRecordPath(void) { s_szRecordPath = getenv("SIM_DEVICELIB_RECORD"); }

static void RecordToFile(const char* a_szTask) {
  pthread_once(&s_recordOnce, ReadRecordPath);
  const char* path = s_szRecordPath;
  if (!path || !path[0]) return;
  FILE* file = fopen(path, "ae");
  if (!file) return;
  fprintf(file, "%s\n==== end of task ====\n", a_szTask);
  fclose(file);
}

/* Events written to the trigger file join the queue; called with the
 * mutex held. */
static void TakeTriggerFile(void) {
  const char* path = getenv("SIM_DEVICELIB_TRIGGER");
  if (!path || !path[0]) return;
  FILE* file = fopen(path, "re");
  if (!file) return;
  char line[64];
  while (fgets(line, sizeof line, file) && s_eventCount < EVENTS_KEPT) {
    line[strcspn(line, "\r\n")] = 0;
    if (line[0]) snprintf(s_aszEvents[s_eventCount++], sizeof s_aszEvents[0], "%s", line);
  }
  fclose(file);
  unlink(path);
}

static void Deliver(const char* a_szEvent, PressCallback a_pfnButton, unsigned long long a_u64Button,
                    TextCallback a_pfnConnection, unsigned long long a_u64Connection) {
  char text[512];
  if (!strncmp(a_szEvent, "button ", 7) && a_pfnButton) {
    static unsigned char record[RECORD_SIZE];
    char folder[256], file[256];
    memset(record, 0, sizeof record);
    Identity(folder, file);
    uint32_t wire = 1, vid = 0x40, pid = 0x201;
    memcpy(record, &wire, sizeof wire);
    memcpy(record + RECORD_VID, &vid, sizeof vid);
    memcpy(record + RECORD_PID, &pid, sizeof pid);
    snprintf((char*)record + RECORD_FOLDER, 32, "%.31s", folder);
    snprintf(text, sizeof text,
             "<callbackname>buttonevent</callbackname><userargumentptr>%016llx</userargumentptr>"
             "<buttonnumber>%s</buttonnumber>",
             a_u64Button, a_szEvent + 7);
    a_pfnButton(text, record);
  } else if (!strcmp(a_szEvent, "offline") && a_pfnConnection) {
    snprintf(text, sizeof text,
             "<callbackname>connectionchange</callbackname><userargumentptr>%016llx</userargumentptr>"
             "<deviceonline>false</deviceonline>",
             a_u64Connection);
    a_pfnConnection(text);
  }
}

static void* EventThread(void* a_pv) {
  (void)a_pv;
  pthread_mutex_lock(&s_mutex);
  while (!s_stop) {
    /* Events wait until the session has registered its callbacks. */
    if (s_pfnButton) TakeTriggerFile();
    if (s_eventCount == 0 || !s_pfnButton) {
      struct timespec until;
      clock_gettime(CLOCK_REALTIME, &until);
      until.tv_nsec += 20 * 1000000L;
      if (until.tv_nsec >= 1000000000L) {
        until.tv_sec++;
        until.tv_nsec -= 1000000000L;
      }
      pthread_cond_timedwait(&s_wake, &s_mutex, &until);
      continue;
    }
    char event[64];
    snprintf(event, sizeof event, "%s", s_aszEvents[0]);
    memmove(s_aszEvents[0], s_aszEvents[1], sizeof s_aszEvents[0] * (size_t)(s_eventCount - 1));
    s_eventCount--;
    PressCallback button = s_pfnButton;
    TextCallback connection = s_pfnConnection;
    unsigned long long buttonArgument = s_u64ButtonArgument, connectionArgument = s_u64ConnectionArgument;
    pthread_mutex_unlock(&s_mutex);
    Deliver(event, button, buttonArgument, connection, connectionArgument);
    pthread_mutex_lock(&s_mutex);
  }
  pthread_mutex_unlock(&s_mutex);
  return NULL;
}

static void StartEvents(void) {
  pthread_mutex_lock(&s_mutex);
  if (!s_threadRunning) {
    s_stop = 0;
    s_threadRunning = pthread_create(&s_thread, NULL, EventThread, NULL) == 0;
  }
  pthread_mutex_unlock(&s_mutex);
}

static void StopEvents(void) {
  pthread_mutex_lock(&s_mutex);
  int running = s_threadRunning;
  s_stop = 1;
  s_threadRunning = 0;
  pthread_cond_broadcast(&s_wake);
  pthread_mutex_unlock(&s_mutex);
  if (running) pthread_join(s_thread, NULL);
}

__attribute__((destructor)) static void MonitorUnloaded(void) { StopEvents(); }

static void KeepCallback(const char* a_szTask) {
  char name[64], function[64], argument[64];
  SimContent(a_szTask, "callbackname", name, sizeof name);
  SimContent(a_szTask, "functionptr", function, sizeof function);
  SimContent(a_szTask, "userargumentptr", argument, sizeof argument);
  void* pfn = (void*)(uintptr_t)strtoull(function, NULL, 16);
  unsigned long long value = strtoull(argument, NULL, 16);
  pthread_mutex_lock(&s_mutex);
  if (!strcmp(name, "buttonevent")) {
    s_pfnButton = (PressCallback)pfn;
    s_u64ButtonArgument = value;
  } else if (!strcmp(name, "connectionchange")) {
    s_pfnConnection = (TextCallback)pfn;
    s_u64ConnectionArgument = value;
  }
  pthread_mutex_unlock(&s_mutex);
}

const char* MonitorObserve(const char* a_szCommand, const char* a_szTask) {
  RecordToFile(a_szTask);
  if (!strcmp(a_szCommand, "registercallback")) KeepCallback(a_szTask);
  if (!strcmp(a_szCommand, "sessionbegin") && strstr(a_szTask, "<monitorbuttonevents>true")) StartEvents();
  if (!strcmp(a_szCommand, "sessionend") || !strcmp(a_szCommand, "interfaceclose")) StopEvents();
  const char* word = NULL;
  pthread_mutex_lock(&s_mutex);
  for (int i = 0; i < s_busyCount; i++) {
    if (strcmp(s_busy[i].szCommand, a_szCommand) != 0 || s_busy[i].iLeft == 0) continue;
    if (s_busy[i].iLeft > 0) s_busy[i].iLeft--;
    word = "busy";
  }
  pthread_mutex_unlock(&s_mutex);
  return word;
}

/* ---------------------------------------------------------------------
 * What a test steers. */

/* The command is answered "busy" count more times (-1: always; 0 ends it). */
DEVICELIB_EXPORT void DevicelibBusy(const char* a_szCommand, int a_iCount) {
  pthread_mutex_lock(&s_mutex);
  int slot = s_busyCount;
  for (int i = 0; i < s_busyCount; i++)
    if (!strcmp(s_busy[i].szCommand, a_szCommand)) slot = i;
  if (slot < BUSY_KEPT) {
    snprintf(s_busy[slot].szCommand, sizeof s_busy[slot].szCommand, "%s", a_szCommand);
    s_busy[slot].iLeft = a_iCount;
    if (slot == s_busyCount) s_busyCount++;
  }
  pthread_mutex_unlock(&s_mutex);
}

/* An event for the library's thread: "button N" or "offline". */
DEVICELIB_EXPORT void DevicelibPress(const char* a_szEvent) {
  pthread_mutex_lock(&s_mutex);
  if (s_eventCount < EVENTS_KEPT) snprintf(s_aszEvents[s_eventCount++], sizeof s_aszEvents[0], "%s", a_szEvent);
  pthread_cond_broadcast(&s_wake);
  pthread_mutex_unlock(&s_mutex);
}

/* Whether the event thread runs (a monitoring session is open). */
DEVICELIB_EXPORT int DevicelibMonitoring(void) {
  pthread_mutex_lock(&s_mutex);
  int running = s_threadRunning;
  pthread_mutex_unlock(&s_mutex);
  return running;
}
