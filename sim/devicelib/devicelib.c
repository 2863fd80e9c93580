/* Stand-in for a per-model device-manager library.
 *
 * Its export ScannerEntry takes one task text and returns one reply text,
 * the library's own until the next call.  Every task is answered with a
 * status word and the reports the driver reads: the interface open's
 * simulation and inquiry, the model's configuration, versions, meters,
 * logs and cartridges.  Callbacks registered with registercallback are
 * called from a thread of the library's own.  The model is the name of the
 * model folder the library is installed in (SystemDirectory/<model>/lib);
 * a folder whose name ends in "flatbed" is the flatbed half of the model
 * named before it.
 *
 * A test steers a copy through the Devicelib* exports: the status word of
 * a command (busy, notcomplete, lampswarming, any unknown word, or no reply
 * at all), or of one later task of it (a getoutput answered noimageready
 * that way is followed by the imageavailable callback, as the image is
 * ready right after; any other such answer by the callback and with the
 * reports the test gives), an offline state, callbacks
 * to deliver, and the tasks it received (and how many of each command); it
 * asks whether the device resource lock is held and how many
 * tasks the device answered endofoutput (the ends of a job it said itself).  A callback
 * whose registration the device refused is never called.
 *
 * Scanning: the configuration series it receives (setconfig, windowadd)
 * says which sides are enabled, at what resolution and size, in which
 * format and compression.  On scanbegin it feeds the batch a test set with
 * DevicelibScanBatch: for each sheet and enabled side getoutput writes a
 * page image into the batch's folder and answers with its reportimage,
 * then endofsheet; after the last sheet endofoutput.  A side's image is a
 * TIFF of the format, compression, resolution and size its window asks
 * (of a side with several windows, the richest: simpage.h).  The
 * imageavailable callback is called at scanbegin.  Told to stop (scanrequeststop), it
 * ends the job after the sheet in hand.  On request (DevicelibScanTrouble)
 * a lamp warm-up, a paper jam, a multifeed, or a sheet held in the
 * transport (noimageready) before its front or its rear until the device
 * is told to stop; image ids may be given a prefix and a suffix.  With the
 * multifeed response "interactiveholdpaperatexit" a multifed sheet is held
 * for the user instead (devicelib_multifeed.c).
 *
 * DeviceEvent answers every task with success; the scanner service only
 * checks that it is there.
 *
 * Values that live in the device: each leaf of a setconfig or setmeter is
 * kept, and getconfig of an id, or getmeter, answers with the kept value
 * or the device's own (meters, magnification, indexing counters, power
 * timer).  getecdo answers a few colour-dropout items (DevicelibEcdo
 * replaces them).
 *
 * Device access also reaches it: the transfers of a simulated device go to
 * SimulationCallback, which answers every transfer with success and counts
 * the calls. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include "devicelib_hold.h"
#include "devicelib_maintenance.h"
#include "devicelib_monitor.h"
#include "devicelib_multifeed.h"
#include "devicelib_sort.h"
#include "devicepages.h"
#include "simpage.h"

#define DEVICELIB_EXPORT __attribute__((visibility("default")))

enum {
  REPLY_SIZE = 262144,
  TASKS_KEPT = 16384,
  ANSWERS = 32,
  CALLBACKS = 16,
  PENDING = 4096,
  NAME_SIZE = 256,
  VALUES = 256,
};

typedef int (*Callback)(void*);

struct Answer {
  char szCommand[64];
  char szWord[64];
};

/* A word for one later task of a command: the task that brings iLeft to
 * zero is answered with it, with the reports given in place of its own
 * (none given: its own), and followed by the callback named (none: none). */
struct LaterAnswer {
  char szCommand[64];
  char szWord[64];
  char szReport[1024];
  char szCallback[64];
  int iLeft;
};

struct Registered {
  char szName[64];
  Callback pfn;
  unsigned long long u64Argument;
};

struct Pending {
  char szName[64];
  char szExtra[512];
};

static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_wake = PTHREAD_COND_INITIALIZER;
static pthread_cond_t s_idle = PTHREAD_COND_INITIALIZER;
static pthread_t s_thread;
static int s_threadRunning;
static int s_stop;
static int s_busyDelivering;

/* The library is called from the host's thread and the scan thread at
 * once (a stop request while the scan thread polls for images): each
 * thread builds and reads its reply in a buffer of its own. */
static __thread char s_reply[REPLY_SIZE];
static char* s_tasks[TASKS_KEPT];
static int s_taskCount;
static struct Answer s_answers[ANSWERS];
static int s_answerCount;
static struct LaterAnswer s_later[ANSWERS];
static int s_laterCount;
/* A word a command answers until the device receives a task of another
 * (DevicelibAnswerUntil): szWord empty when none. */
static struct {
  char szCommand[64];
  char szWord[64];
  char szReport[1024];
  char szUntil[64];
} s_until;
static struct Registered s_callbacks[CALLBACKS];
static int s_callbackCount;
static struct Pending s_pending[PENDING];
static int s_pendingHead;
static int s_pendingCount;
static int s_offline;
/* The device resource lock: taken by a resourcelock the device accepted,
 * given up by a resourceunlock; a device closed with it held keeps it. */
static int s_locked;
/* The lock counted: accepted locks less accepted unlocks. */
static int s_lockCount;
static char s_szExtraReport[4096];
static char s_szExtraCommand[64];
static char s_szOwnReport[16384];
static char s_szOwnCommand[64];
/* The tasks received of each command, counted past the tasks kept. */
enum { COMMANDS_COUNTED = 64 };
static struct {
  char szCommand[64];
  int iCount;
} s_counted[COMMANDS_COUNTED];
static int s_countedCount;

static int s_calls;
static unsigned int s_lastRequest;

/* The values that live in the device. */
struct Value {
  char szName[64];
  char szValue[256];
};
static struct Value s_values[VALUES];
static int s_valueCount;

/* What the device holds before anything was written to it. */
static const struct Value s_defaults[] = {
    {"meterpagecount", "1234"},     {"meterlampfront", "56"},     {"meterlamprear", "57"},
    {"meterpower", "789"},          {"metertransport", "321"},    {"metertray", "11"},
    {"meterrearexit", "12"},        {"magnificationfrontx", "1000"},
    /* The device reports its first scan as a 23-character time stamp. */
    {"meterfirstscan", "2026-01-02 08:30:00.000"},
    {"magnificationfronty", "1000"}, {"magnificationrearx", "1000"}, {"magnificationreary", "1000"},
    {"indexingdocument", "1"},      {"indexingsheet", "1"},       {"powerofftimeout", "60"},
};

static const char s_szDefaultEcdo[] =
    "\t<reportecdo>\n"
    "\t\t<ecdo>red</ecdo><text>Red</text><algorithm>normal</algorithm>\n"
    "\t\t<ecdo>green</ecdo><text>Green</text><algorithm>vmcdo</algorithm>\n"
    "\t\t<ecdo>blue</ecdo><text>Blue</text><algorithm>normalformdata</algorithm>\n"
    "\t\t<ecdo>learned1</ecdo><text>Learned</text><algorithm>custom1</algorithm>\n"
    "\t</reportecdo>\n";
static char s_szEcdo[8192];

/* The scan side. */
static struct SimWindows s_windows;
static char s_szBatchFolder[1024];
static int s_iBatchSheets;
static int s_iSheet;    /* the sheet being fed, from 1 */
static int s_iSide;     /* 0 front, 1 rear, 2 the end of the sheet is due */
static int s_iWarmupMs; /* the next scanbegin warms the lamps up this long */
static int s_iJamSheet;
static int s_iMultifeedSheet;
static int s_iHoldSheet; /* the sheet kept in hand until the device is told to stop */
static int s_iHoldSide;  /* 0 before its front, 1 before its rear */
static char s_szImageIdPrefix[64];
static char s_szImageIdSuffix[16];
static int s_blStopped;  /* told to stop: the job ends after the sheet in hand */
static int s_iJobEnds;   /* tasks answered endofoutput: the device ended the job */

/* ---------------------------------------------------------------------
 * Who this copy is. */

static void OwnPath(char* a_szPath, size_t a_size) {
  Dl_info info;
  a_szPath[0] = 0;
  if (dladdr((void*)&OwnPath, &info) && info.dli_fname) snprintf(a_szPath, a_size, "%s", info.dli_fname);
}

/* The model folder (the folder above "lib") and the file's own name
 * without its extension.  A copy's place does not change while it is
 * loaded, and every task asks, so both are worked out once. */
static char s_szOwnFolder[NAME_SIZE];
static char s_szOwnFile[NAME_SIZE];
static pthread_once_t s_identityOnce = PTHREAD_ONCE_INIT;

static void FindIdentity(void) {
  char path[1024];
  OwnPath(path, sizeof path);
  char* slash = strrchr(path, '/');
  if (!slash) return;
  snprintf(s_szOwnFile, NAME_SIZE, "%.255s", slash + 1);
  char* dot = strstr(s_szOwnFile, ".so");
  if (dot) *dot = 0;
  *slash = 0; /* .../<model>/lib */
  slash = strrchr(path, '/');
  if (!slash) return;
  *slash = 0; /* .../<model> */
  slash = strrchr(path, '/');
  snprintf(s_szOwnFolder, NAME_SIZE, "%.255s", slash ? slash + 1 : path);
}

void Identity(char* a_szFolder, char* a_szFile) {
  pthread_once(&s_identityOnce, FindIdentity);
  memcpy(a_szFolder, s_szOwnFolder, NAME_SIZE);
  memcpy(a_szFile, s_szOwnFile, NAME_SIZE);
}

/* Whether the model's flatbed is installed beside it: the folder of the
 * same name with "flatbed" appended. */
static int FlatbedInstalled(const char* a_szModel) {
  char path[1024];
  OwnPath(path, sizeof path);
  for (int i = 0; i < 2; i++) {
    char* slash = strrchr(path, '/');
    if (!slash) return 0;
    *slash = 0;
  }
  char* slash = strrchr(path, '/');
  if (!slash) return 0;
  *slash = 0;
  char folder[1200];
  snprintf(folder, sizeof folder, "%s/%sflatbed", path, a_szModel);
  struct stat info;
  return stat(folder, &info) == 0 && S_ISDIR(info.st_mode);
}

static int EndsWith(const char* a_sz, const char* a_szEnd) {
  size_t n = strlen(a_sz), m = strlen(a_szEnd);
  return n >= m && strcmp(a_sz + n - m, a_szEnd) == 0;
}

/* ---------------------------------------------------------------------
 * Reading a task. */

/* The first command element after the envelope. */
static void CommandOf(const char* a_szTask, char* a_szCommand, size_t a_size) {
  a_szCommand[0] = 0;
  const char* p = strstr(a_szTask, "<task");
  if (!p) return;
  p = strchr(p, '>');
  if (!p) return;
  p = strchr(p + 1, '<');
  if (!p || p[1] == '/') return;
  p++;
  size_t n = 0;
  while (p[n] && p[n] != '>' && p[n] != ' ' && p[n] != '/' && n + 1 < a_size) n++;
  memcpy(a_szCommand, p, n);
  a_szCommand[n] = 0;
}

/* The commands answered in a way of their own; every other one gets the
 * plain status reply (and whatever the maintenance part adds).  A task is
 * sorted once by its command, instead of comparing the name again at each
 * step of the answer. */
enum Command {
  COMMAND_OTHER,
  COMMAND_INTERFACEOPEN,
  COMMAND_INTERFACECLOSE,
  COMMAND_GETVERSIONUSER,
  COMMAND_QUERYSUPPORT,
  COMMAND_REGISTERCALLBACK,
  COMMAND_GETCONFIG,
  COMMAND_SETCONFIG,
  COMMAND_PASSTHROUGHDEVICEMANAGER,
  COMMAND_GETECDO,
  COMMAND_GETCARTRIDGEDETECTED,
  COMMAND_GETCONSUMABLEMETERS,
  COMMAND_GETOUTPUT,
  COMMAND_SCANBEGIN,
  COMMAND_SCANREQUESTSTOP,
  COMMAND_USERINPUT
};

#define COMMAND_NAME(name, command) {name, sizeof name - 1, command}
static const struct {
  const char* szName;
  size_t length;
  enum Command ecommand;
} s_commands[] = {
    COMMAND_NAME("interfaceopen", COMMAND_INTERFACEOPEN),
    COMMAND_NAME("interfaceclose", COMMAND_INTERFACECLOSE),
    COMMAND_NAME("getversionuser", COMMAND_GETVERSIONUSER),
    COMMAND_NAME("querysupport", COMMAND_QUERYSUPPORT),
    COMMAND_NAME("registercallback", COMMAND_REGISTERCALLBACK),
    COMMAND_NAME("getconfig", COMMAND_GETCONFIG),
    COMMAND_NAME("setconfig", COMMAND_SETCONFIG),
    COMMAND_NAME("passthroughdevicemanager", COMMAND_PASSTHROUGHDEVICEMANAGER),
    COMMAND_NAME("getecdo", COMMAND_GETECDO),
    COMMAND_NAME("getcartridgedetected", COMMAND_GETCARTRIDGEDETECTED),
    COMMAND_NAME("getconsumablemeters", COMMAND_GETCONSUMABLEMETERS),
    COMMAND_NAME("getoutput", COMMAND_GETOUTPUT),
    COMMAND_NAME("scanbegin", COMMAND_SCANBEGIN),
    COMMAND_NAME("scanrequeststop", COMMAND_SCANREQUESTSTOP),
    COMMAND_NAME("userinput", COMMAND_USERINPUT),
};
#undef COMMAND_NAME

static enum Command Classify(const char* a_szCommand) {
  const size_t length = strlen(a_szCommand);
  for (size_t i = 0; i < sizeof s_commands / sizeof s_commands[0]; i++)
    if (s_commands[i].length == length && s_commands[i].szName[0] == a_szCommand[0] &&
        memcmp(s_commands[i].szName, a_szCommand, length) == 0)
      return s_commands[i].ecommand;
  return COMMAND_OTHER;
}

/* The content of the first element of the name, CDATA removed. */
static void ContentOf(const char* a_szTask, const char* a_szName, char* a_szValue, size_t a_size) {
  SimContent(a_szTask, a_szName, a_szValue, a_size);
}

static unsigned long long Hex(const char* a_sz) { return strtoull(a_sz, NULL, 16); }

/* ---------------------------------------------------------------------
 * The callback thread. */

static void* CallbackThread(void* a_pv) {
  (void)a_pv;
  pthread_mutex_lock(&s_mutex);
  for (;;) {
    while (!s_stop && s_pendingCount == 0) pthread_cond_wait(&s_wake, &s_mutex);
    if (s_stop) break;
    struct Pending pending = s_pending[s_pendingHead];
    s_pendingHead = (s_pendingHead + 1) % PENDING;
    s_pendingCount--;
    struct Registered target = {{0}, NULL, 0};
    for (int i = 0; i < s_callbackCount; i++)
      if (!strcmp(s_callbacks[i].szName, pending.szName)) target = s_callbacks[i];
    s_busyDelivering = 1;
    pthread_mutex_unlock(&s_mutex);
    if (target.pfn) {
      char text[1024];
      snprintf(text, sizeof text, "<callbackname>%s</callbackname><userargumentptr>%016llx</userargumentptr>%s",
               target.szName, target.u64Argument, pending.szExtra);
      target.pfn(text);
    }
    pthread_mutex_lock(&s_mutex);
    s_busyDelivering = 0;
    if (s_pendingCount == 0) pthread_cond_broadcast(&s_idle);
  }
  s_busyDelivering = 0;
  pthread_cond_broadcast(&s_idle);
  pthread_mutex_unlock(&s_mutex);
  return NULL;
}

/* Called with the mutex held. */
static void Queue(const char* a_szName, const char* a_szExtra) {
  if (!s_threadRunning) {
    s_stop = 0;
    if (pthread_create(&s_thread, NULL, CallbackThread, NULL) != 0) return;
    s_threadRunning = 1;
  }
  if (s_pendingCount == PENDING) return;
  struct Pending* slot = &s_pending[(s_pendingHead + s_pendingCount) % PENDING];
  snprintf(slot->szName, sizeof slot->szName, "%s", a_szName);
  snprintf(slot->szExtra, sizeof slot->szExtra, "%s", a_szExtra ? a_szExtra : "");
  s_pendingCount++;
  pthread_cond_signal(&s_wake);
}

/* Stops the thread; callbacks not yet delivered are dropped. */
static void StopThread(void) {
  pthread_mutex_lock(&s_mutex);
  int running = s_threadRunning;
  s_stop = 1;
  s_pendingCount = 0;
  pthread_cond_broadcast(&s_wake);
  pthread_mutex_unlock(&s_mutex);
  if (running) pthread_join(s_thread, NULL);
  pthread_mutex_lock(&s_mutex);
  s_threadRunning = 0;
  s_stop = 0;
  pthread_mutex_unlock(&s_mutex);
}

__attribute__((destructor)) static void Unloaded(void) {
  StopThread();
  for (int i = 0; i < s_taskCount && i < TASKS_KEPT; i++) free(s_tasks[i]);
}

/* ---------------------------------------------------------------------
 * Values that live in the device.  Called with the mutex held. */

static const char* ValueOf(const char* a_szName) {
  for (int i = 0; i < s_valueCount; i++)
    if (!strcmp(s_values[i].szName, a_szName)) return s_values[i].szValue;
  for (size_t i = 0; i < sizeof s_defaults / sizeof s_defaults[0]; i++)
    if (!strcmp(s_defaults[i].szName, a_szName)) return s_defaults[i].szValue;
  return NULL;
}

static void Keep(const char* a_szName, size_t a_nameLength, const char* a_szValue, size_t a_valueLength) {
  if (a_nameLength >= sizeof s_values[0].szName || a_valueLength >= sizeof s_values[0].szValue) return;
  int slot = s_valueCount;
  for (int i = 0; i < s_valueCount; i++)
    if (strlen(s_values[i].szName) == a_nameLength && !strncmp(s_values[i].szName, a_szName, a_nameLength)) slot = i;
  if (slot == VALUES) return;
  memcpy(s_values[slot].szName, a_szName, a_nameLength);
  s_values[slot].szName[a_nameLength] = 0;
  memcpy(s_values[slot].szValue, a_szValue, a_valueLength);
  s_values[slot].szValue[a_valueLength] = 0;
  if (slot == s_valueCount) s_valueCount++;
}

/* Keeps every leaf element (<name>text</name>) after the command's own
 * element. */
static void KeepLeaves(const char* a_szTask, const char* a_szCommand) {
  char open[80];
  snprintf(open, sizeof open, "<%s>", a_szCommand);
  const char* p = strstr(a_szTask, open);
  if (!p) return;
  p += strlen(open);
  while ((p = strchr(p, '<')) != NULL) {
    const char* name = p + 1;
    size_t length = strcspn(name, " />");
    if (*name == '/' || name[length] != '>') {
      p++;
      continue;
    }
    const char* text = name + length + 1;
    const char* end = strchr(text, '<');
    if (!end) break;
    if (end[1] == '/' && !strncmp(end + 2, name, length) && end[2 + length] == '>')
      Keep(name, length, text, (size_t)(end - text));
    p = end;
  }
}

/* ---------------------------------------------------------------------
 * The reports. */

struct Reply {
  char* p;
  size_t used;
};

static void Put(struct Reply* a_preply, const char* a_szFormat, ...) __attribute__((format(printf, 2, 3)));
static void Put(struct Reply* a_preply, const char* a_szFormat, ...) {
  va_list args;
  va_start(args, a_szFormat);
  if (a_preply->used < REPLY_SIZE) {
    int n = vsnprintf(a_preply->p + a_preply->used, REPLY_SIZE - a_preply->used, a_szFormat, args);
    if (n > 0) a_preply->used += (size_t)n;
    if (a_preply->used >= REPLY_SIZE) a_preply->used = REPLY_SIZE - 1;
  }
  va_end(args);
}

/* Text of a known length at the end of the reply, cut like Put at the
 * reply's size. */
static void PutBytes(struct Reply* a_preply, const char* a_szText, size_t a_length) {
  if (a_preply->used >= REPLY_SIZE - 1) return;
  if (a_length > REPLY_SIZE - 1 - a_preply->used) a_length = REPLY_SIZE - 1 - a_preply->used;
  memcpy(a_preply->p + a_preply->used, a_szText, a_length);
  a_preply->used += a_length;
  a_preply->p[a_preply->used] = 0;
}

/* Plain text at the end of the reply. */
static void PutText(struct Reply* a_preply, const char* a_szText) { PutBytes(a_preply, a_szText, strlen(a_szText)); }

#define PUT_LITERAL(reply, text) PutBytes(reply, text, sizeof text - 1)

/* The envelope answering the task of id a_szId and the status line: the
 * start of every reply, written for each task. */
static void PutHead(struct Reply* a_preply, const char* a_szId, const char* a_szWord) {
  PUT_LITERAL(a_preply, "<task bytes='00000000000000000000' id='00000000000000000000' reply='");
  PutText(a_preply, a_szId);
  PUT_LITERAL(a_preply, "'>\n\t<reportstatus>\n\t\t<status>");
  PutText(a_preply, a_szWord);
  PUT_LITERAL(a_preply, "</status>\n\t</reportstatus>\n");
}

/* A kept or default value as the element of its name; called with the
 * mutex held. */
static void PutValue(struct Reply* a_preply, const char* a_szName) {
  const char* value = ValueOf(a_szName);
  if (value) Put(a_preply, "\t\t<%s>%s</%s>\n", a_szName, value, a_szName);
}

/* A unit's serial number, the one its configuration report gives (the
 * flatbed half's is made from its folder's name, "<model>flatbed"). */
static int SerialNumberOf(const char* a_szName) { return (int)strlen(a_szName); }

/* The model's own inquiry, in agreement with its DBCONFIG section; each
 * unit names its serial number in it too. */
static void PutInquiry(struct Reply* a_preply, const char* a_szModel, int a_blFlatbed) {
  Put(a_preply, "\t<reportinquiry>\n");
  Put(a_preply, "%s\t\t<string><id>serialnumber</id><value>SIM%08d</value></string>\n%s",
      a_blFlatbed ? "\t\t<inquiryflatbed>\n\t" : "",
      SerialNumberOf(a_szModel) + (a_blFlatbed ? (int)strlen("flatbed") : 0),
      a_blFlatbed ? "\t\t</inquiryflatbed>\n" : "");
  if (a_blFlatbed) {
    Put(a_preply,
        "\t\t<inquiryflatbed>\n"
        "\t\t\t<range><id>sheetwidth</id><rangemin>600</rangemin><rangemax>10200</rangemax></range>\n"
        "\t\t\t<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>14040</rangemax></range>\n"
        "\t\t\t<enum><id>diagnostictype</id><value>diagflatbed</value></enum>\n"
        "\t\t</inquiryflatbed>\n");
  } else if (SortModel(a_szModel)) {
    /* The sorting model: devicelib_sort.c. */
    Put(a_preply, "%s", SortInquiryElements());
  } else if (!strcmp(a_szModel, "simsimplex")) {
    Put(a_preply,
        "\t\t<enum><id>cameratype</id><value>front</value></enum>\n"
        "\t\t<enum><id>papersource</id><value>adf</value></enum>\n"
        "\t\t<enum><id>diagnostictype</id><value>diagtray</value><value>diagimagetest</value></enum>\n"
        "\t\t<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>16800</rangemax></range>\n");
  } else {
    Put(a_preply,
        "\t\t<enum><id>cameratype</id><value>front</value><value>rear</value></enum>\n"
        "\t\t<enum><id>papersource</id><value>adf</value><value>flatbed</value></enum>\n"
        "\t\t<enum><id>diagnostictype</id><value>diagtray</value><value>diagimagetest</value></enum>\n"
        "\t\t<range><id>sheetheight</id><rangemin>600</rangemin><rangemax>40800</rangemax></range>\n"
        "\t\t<supported><id>paperdetectable</id></supported>\n"
        /* The duplex model sorts multifed sheets to a tray of their own. */
        "\t\t<sortmultifeed>\n"
        "\t\t\t<enum><id>sortmultifeedpaperdestination</id><value>uppertray</value><value>lowertray</value>"
        "<value>rearexit</value></enum>\n"
        "\t\t</sortmultifeed>\n");
  }
  /* The duplex model, feeder and flatbed, keeps meters the driver can read
   * (its device file holds them); the simplex model keeps none. */
  if (strcmp(a_szModel, "simduplex") == 0)
    Put(a_preply, "%s%s%s", a_blFlatbed ? "\t\t<inquiryflatbed>\n\t" : "",
        "\t\t<enum><id>metertype</id><value>meterpagecount</value><value>meterlampfront</value>"
        "<value>meterlamprear</value><value>meterpower</value><value>metertransport</value>"
        "<value>metertray</value><value>meterrearexit</value><value>meterfirstscan</value></enum>\n",
        a_blFlatbed ? "\t\t</inquiryflatbed>\n" : "");
  char maintenance[4608];
  MaintenanceInquiryElements(maintenance, sizeof maintenance);
  if (maintenance[0] && !a_blFlatbed) Put(a_preply, "%s", maintenance);
  Put(a_preply, "\t</reportinquiry>\n");
}

/* The device's configuration report; with an id, also the value of that
 * name the device holds. */
static void PutConfig(struct Reply* a_preply, const char* a_szModel, const char* a_szId) {
  Put(a_preply,
      "\t<reportconfig>\n\t\t<vendor>Simulated</vendor>\n\t\t<model>%s</model>\n\t\t<wire>usb</wire>\n"
      "\t\t<serialnumber>SIM%08d</serialnumber>\n\t\t<paperdetected>%s</paperdetected>\n",
      a_szModel, SerialNumberOf(a_szModel), MaintenancePaperDetected());
  if (a_szId && a_szId[0] && strcmp(a_szId, "serialnumber") != 0) {
    pthread_mutex_lock(&s_mutex);
    PutValue(a_preply, a_szId);
    pthread_mutex_unlock(&s_mutex);
  }
  Put(a_preply, "\t</reportconfig>\n");
}

static void PutInterfaceOpen(struct Reply* a_preply, const char* a_szModel, int a_blFlatbed) {
  Put(a_preply,
      "\t<reportinterfaceopen>\n\t\t<simulate>\n\t\t\t<simulation>false</simulation>\n"
      "\t\t\t<simmodel>%s</simmodel>\n",
      a_szModel);
  const int withFlatbed = !a_blFlatbed && FlatbedInstalled(a_szModel);
  if (withFlatbed) Put(a_preply, "\t\t\t<simflatbed>%sflatbed</simflatbed>\n", a_szModel);
  Put(a_preply, "\t\t</simulate>\n\t</reportinterfaceopen>\n");
  Put(a_preply,
      "\t<reportinquiry>\n\t\t<enum><id>language</id><value>en_usa</value><value>de_deu</value></enum>\n"
      "\t</reportinquiry>\n");
  /* The flatbed's open runs while the feeder is the current half: its
   * configuration comes with its versions, once it is current. */
  if (!a_blFlatbed) PutConfig(a_preply, a_szModel, NULL);
  if (withFlatbed)
    Put(a_preply,
        "\t<reportresource>\n\t\t<flatbed>%sflatbed</flatbed>\n\t\t<resource>\n"
        "\t\t\t<devicetype>flatbedaccessory</devicetype>\n\t\t\t<devicefilename>simflatbed0</devicefilename>\n"
        "\t\t</resource>\n\t</reportresource>\n",
        a_szModel);
}

/* The devices a static address names. */
static void PutDeviceList(struct Reply* a_preply, const char* a_szTask) {
  char ipdns[256], out[32], in[32];
  ContentOf(a_szTask, "ipdns", ipdns, sizeof ipdns);
  ContentOf(a_szTask, "lockportout", out, sizeof out);
  ContentOf(a_szTask, "lockportin", in, sizeof in);
  Put(a_preply,
      "\t<reportdevicelist>\n\t\t<devicelist>\n\t\t\t<device>\n\t\t\t\t<group>models</group>\n"
      "\t\t\t\t<model>simsimplex</model>\n\t\t\t\t<staticip>\n\t\t\t\t\t<ipdns><![CDATA[%s]]></ipdns>\n"
      "\t\t\t\t\t<lockportout>%s</lockportout>\n\t\t\t\t\t<lockportin>%s</lockportin>\n"
      "\t\t\t\t</staticip>\n\t\t\t</device>\n\t\t</devicelist>\n\t</reportdevicelist>\n",
      ipdns, out, in);
}

static void Register(const char* a_szTask) {
  char name[64], function[64], argument[64];
  ContentOf(a_szTask, "callbackname", name, sizeof name);
  ContentOf(a_szTask, "functionptr", function, sizeof function);
  ContentOf(a_szTask, "userargumentptr", argument, sizeof argument);
  pthread_mutex_lock(&s_mutex);
  int slot = s_callbackCount;
  for (int i = 0; i < s_callbackCount; i++)
    if (!strcmp(s_callbacks[i].szName, name)) slot = i;
  if (slot < CALLBACKS) {
    snprintf(s_callbacks[slot].szName, sizeof s_callbacks[slot].szName, "%s", name);
    s_callbacks[slot].pfn = (Callback)(unsigned long)Hex(function);
    s_callbacks[slot].u64Argument = Hex(argument);
    if (slot == s_callbackCount) s_callbackCount++;
  }
  pthread_mutex_unlock(&s_mutex);
}

/* Who this half is: its folder, its file, the model it belongs to and
 * whether it is the model's flatbed half. */
struct Half {
  char szFolder[NAME_SIZE], szFile[NAME_SIZE], szModel[NAME_SIZE];
  int blFlatbed;
};

static void WhoAmI(struct Half* a_phalf) {
  Identity(a_phalf->szFolder, a_phalf->szFile);
  a_phalf->blFlatbed = EndsWith(a_phalf->szFolder, "flatbed") && strlen(a_phalf->szFolder) > 7;
  /* The flatbed half's model is its folder less "flatbed". */
  const size_t modelLength = a_phalf->blFlatbed ? strlen(a_phalf->szFolder) - 7 : strlen(a_phalf->szFolder);
  memcpy(a_phalf->szModel, a_phalf->szFolder, modelLength);
  a_phalf->szModel[modelLength] = 0;
}

/* The reports that go with a command's reply. */
static void PutReports(struct Reply* a_preply, enum Command a_ecommand, const char* a_szCommand,
                       const char* a_szTask) {
  struct Half half;
  switch (a_ecommand) {
    case COMMAND_INTERFACEOPEN:
      WhoAmI(&half);
      if (strstr(a_szTask, "<staticip>")) {
        if (!strcmp(half.szFile, "device")) PutDeviceList(a_preply, a_szTask);
        return;
      }
      PutInterfaceOpen(a_preply, half.szModel, half.blFlatbed);
      return;
    case COMMAND_GETVERSIONUSER:
      WhoAmI(&half);
      Put(a_preply,
          "\t<reportversionuser>\n\t\t<versiondevicemanager>1.2.3.4</versiondevicemanager>\n"
          "\t\t<versionfirmware>%s</versionfirmware>\n\t\t<versiondevice>%s 1.0</versiondevice>\n"
          "\t</reportversionuser>\n",
          half.blFlatbed ? "2.0.0.1" : "1.0.0.7", half.szFolder);
      PutConfig(a_preply, half.blFlatbed ? half.szFolder : half.szModel, NULL);
      return;
    case COMMAND_QUERYSUPPORT:
      WhoAmI(&half);
      PutInquiry(a_preply, half.szModel, half.blFlatbed);
      return;
    case COMMAND_REGISTERCALLBACK:
      /* A callback the device refused is not called: ScannerEntry. */
      return;
    case COMMAND_GETCONFIG: {
      char id[64];
      WhoAmI(&half);
      ContentOf(a_szTask, "id", id, sizeof id);
      PutConfig(a_preply, half.blFlatbed ? half.szFolder : half.szModel, id);
      return;
    }
    case COMMAND_PASSTHROUGHDEVICEMANAGER:
      if (strstr(a_szTask, "<getmeter>")) {
        static const char* const meters[] = {"meterpagecount", "meterlampfront", "meterlamprear", "meterpower",
                                             "metertransport", "metertray",      "meterrearexit", "meterfirstscan"};
        Put(a_preply, "\t<reportmeter>\n");
        pthread_mutex_lock(&s_mutex);
        for (size_t i = 0; i < sizeof meters / sizeof meters[0]; i++) PutValue(a_preply, meters[i]);
        pthread_mutex_unlock(&s_mutex);
        Put(a_preply, "\t</reportmeter>\n");
        return;
      }
      if (strstr(a_szTask, "<getserialnumber>")) {
        Put(a_preply, "\t<reportserialnumber>\n\t\t<serialnumber>SIM0001</serialnumber>\n\t</reportserialnumber>\n");
        return;
      }
      break;
    case COMMAND_GETECDO:
      pthread_mutex_lock(&s_mutex);
      Put(a_preply, "%s", s_szEcdo[0] ? s_szEcdo : s_szDefaultEcdo);
      pthread_mutex_unlock(&s_mutex);
      return;
    case COMMAND_GETCARTRIDGEDETECTED:
      Put(a_preply,
          "\t<reportcartridgedetected>\n\t\t<printer>\n\t\t\t<value>preimagefront</value>\n\t\t</printer>\n"
          "\t</reportcartridgedetected>\n");
      return;
    case COMMAND_GETCONSUMABLEMETERS:
      Put(a_preply, "\t<reportconsumablemeters>\n\t\t<rollers>17</rollers>\n\t</reportconsumablemeters>\n");
      return;
    case COMMAND_GETOUTPUT:
      /* Page images come with the scan road: no image is ever ready. */
      return;
    default:
      break;
  }
  /* Logs, calibration and custom colour dropout: devicelib_maintenance.c. */
  static __thread char maintenance[8192];
  MaintenanceReports(a_szCommand, a_szTask, maintenance, sizeof maintenance);
  if (maintenance[0]) Put(a_preply, "%s", maintenance);
}

/* The next step of the batch: the status word, with the image report of
 * a side in the reply. */
static const char* ScanStep(struct Reply* a_preply) {
  char folder[NAME_SIZE], file[NAME_SIZE];
  Identity(folder, file);
  /* Each camera captures one image for all of its windows (the
   * image-processing component makes each window of it); the simplex
   * model has no rear camera, whatever it is sent. */
  const struct SimWindow* frontWindow = SimCaptureWindow(&s_windows, "front");
  const struct SimWindow* rearWindow = strcmp(folder, "simsimplex") != 0 ? SimCaptureWindow(&s_windows, "rear") : NULL;
  const int front = frontWindow != NULL, rear = rearWindow != NULL;
  for (;;) {
    /* A held sheet is given up when the device is told to stop. */
    if (s_blStopped) MultifeedReset();
    char request[256] = "";
    int next = 0;
    const char* held = MultifeedPending(request, sizeof request, &next);
    if (held) {
      Put(a_preply, "%s", request);
      return held;
    }
    if (next) {
      s_iSide = 0;
      s_iSheet++;
    }
    if (s_iSheet > s_iBatchSheets || (!front && !rear)) return "endofoutput";
    if (s_iSide == 0 && s_blStopped) {
      s_iHoldSheet = 0;
      return "endofoutput";
    }
    if (s_iSheet == s_iHoldSheet && s_iSide == s_iHoldSide && !s_blStopped) return "noimageready";
    if (s_iSide == 0 && s_iSheet == s_iJamSheet) {
      s_iJamSheet = 0;
      return "paperjam";
    }
    if (s_iSide == 0 && s_iSheet == s_iMultifeedSheet) {
      s_iMultifeedSheet = 0;
      if (!MultifeedHold(s_iSheet, ValueOf("multifeedresponse"))) return "multifeed";
    }
    /* The held sheet stays in hand until the user has decided. */
    if (s_iSide == 2 && MultifeedEndOfSheet(s_iSheet)) return "endofsheet";
    if (s_iSide == 2) {
      s_iSide = 0;
      s_iSheet++;
      return "endofsheet";
    }
    const int rearSide = s_iSide == 1;
    const int enabled = rearSide ? rear : front;
    const int last = rearSide || !rear;
    s_iSide = last ? 2 : 1;
    if (!enabled) continue;
    const char* camera = rearSide ? "rear" : "front";
    /* The side's image, as its window asks. */
    const struct SimWindow* window = rearSide ? rearWindow : frontWindow;
    struct SimPage page;
    SimPageOfWindow(&page, window, s_iSheet, rearSide);
    char id[160], path[1200];
    char file[64];
    snprintf(file, sizeof file, "sheet%04d_%s", s_iSheet, camera);
    snprintf(id, sizeof id, "%s%s%s", s_szImageIdPrefix, file, s_szImageIdSuffix);
    snprintf(path, sizeof path, "%s/%s.tif", s_szBatchFolder, file);
    const long size = DevicePageWrite(path, &page);
    if (size < 0) return "criticalerror";
    char report[2048];
    SimReportImage(report, sizeof report, path, id, window->szId, camera, &page, size, last ? "true" : "false");
    /* Colour amounts for learning scans go before the report's end. */
    char extra[256];
    MaintenanceImageElements(extra, sizeof extra);
    char* end = strstr(report, "\t</reportimage>");
    if (extra[0] && end) {
      Put(a_preply, "%.*s%s%s", (int)(end - report), report, extra, end);
    } else {
      Put(a_preply, "%s", report);
    }
    if (MultifeedShowing(s_iSheet)) {
      Put(a_preply, "\t<useraction>show</useraction>\n");
      return "useraction";
    }
    return "success";
  }
}

/* A scan begins: the batch starts at its first sheet, or the lamps warm
 * up first. */
static const char* ScanBegin(struct Reply* a_preply, const char* a_szTask) {
  if (strstr(a_szTask, "<notificationonly>true")) return "success";
  if (s_iWarmupMs != 0) {
    Put(a_preply, "\t<reportlampstatus>\n\t\t<lampwarmuptime>%d</lampwarmuptime>\n\t</reportlampstatus>\n",
        s_iWarmupMs / 1000);
    /* A negative time (not known) keeps the lamps warming until reset. */
    if (s_iWarmupMs > 0) s_iWarmupMs = 0;
    return "lampswarming";
  }
  s_iSheet = 1;
  s_iSide = 0;
  s_blStopped = 0;
  if (MultifeedScriptedSheet() > 0) s_iMultifeedSheet = MultifeedScriptedSheet();
  Queue("imageavailable", "");
  return "success";
}

/* The model's scanner, when the pages are to come from it; the flatbed
 * half scans nothing of its own here. */
static int OpenScanner(const char* a_szTask) {
  char folder[NAME_SIZE], file[NAME_SIZE];
  Identity(folder, file);
  return DevicePagesOpen(folder, a_szTask);
}

static void Record(const char* a_szTask) {
  pthread_mutex_lock(&s_mutex);
  if (s_taskCount < TASKS_KEPT) s_tasks[s_taskCount] = strdup(a_szTask);
  s_taskCount++;
  pthread_mutex_unlock(&s_mutex);
}

static void CountCommand(const char* a_szCommand) {
  pthread_mutex_lock(&s_mutex);
  int at = 0;
  while (at < s_countedCount && strcmp(s_counted[at].szCommand, a_szCommand) != 0) at++;
  if (at == s_countedCount && at < COMMANDS_COUNTED) {
    snprintf(s_counted[at].szCommand, sizeof s_counted[at].szCommand, "%s", a_szCommand);
    s_counted[at].iCount = 0;
    s_countedCount++;
  }
  if (at < s_countedCount) s_counted[at].iCount++;
  pthread_mutex_unlock(&s_mutex);
}

/* The reports a test gave the command in place of its own; false when
 * it gave none. */
static int ReplaceReports(struct Reply* a_preply, const char* a_szCommand) {
  pthread_mutex_lock(&s_mutex);
  const int replaced = s_szOwnCommand[0] && !strcmp(s_szOwnCommand, a_szCommand);
  if (replaced) PutText(a_preply, s_szOwnReport);
  pthread_mutex_unlock(&s_mutex);
  return replaced;
}

/* The status word for the command: the one a test set for this one task
 * of it (DevicelibAnswerAt), else the one set for it, or for every command
 * ("*"), or for a registercallback of one callback
 * ("registercallback/<callbackname>"); disconnected while offline; else
 * success.  *a_pblOnce tells whether the word was set for this task, and
 * *a_plater then holds what was set with it. */
static const char* WordFor(const char* a_szCommand, const char* a_szTask, int* a_pblOnce,
                           struct LaterAnswer* a_plater) {
  static __thread char word[64];
  char keyed[160] = "";
  if (!strcmp(a_szCommand, "registercallback")) {
    char name[64];
    ContentOf(a_szTask, "callbackname", name, sizeof name);
    snprintf(keyed, sizeof keyed, "registercallback/%s", name);
  }
  const char* chosen = s_offline ? "disconnected" : "success";
  *a_pblOnce = 0;
  pthread_mutex_lock(&s_mutex);
  for (int i = 0; i < s_answerCount; i++)
    if (!strcmp(s_answers[i].szCommand, a_szCommand) || !strcmp(s_answers[i].szCommand, "*") ||
        (keyed[0] && !strcmp(s_answers[i].szCommand, keyed))) {
      snprintf(word, sizeof word, "%s", s_answers[i].szWord);
      chosen = word;
    }
  if (s_until.szWord[0] && !strcmp(s_until.szUntil, a_szCommand)) s_until.szWord[0] = 0;
  if (s_until.szWord[0] && !strcmp(s_until.szCommand, a_szCommand)) {
    snprintf(word, sizeof word, "%s", s_until.szWord);
    chosen = word;
    *a_pblOnce = 1;
    memset(a_plater, 0, sizeof *a_plater);
    snprintf(a_plater->szReport, sizeof a_plater->szReport, "%s", s_until.szReport);
  }
  for (int i = 0; i < s_laterCount; i++)
    if (s_later[i].iLeft > 0 && !strcmp(s_later[i].szCommand, a_szCommand) && --s_later[i].iLeft == 0) {
      snprintf(word, sizeof word, "%s", s_later[i].szWord);
      chosen = word;
      *a_pblOnce = 1;
      *a_plater = s_later[i];
    }
  pthread_mutex_unlock(&s_mutex);
  return chosen;
}

/* The device resource lock follows the lock tasks the device accepted. */
static void FollowLock(const char* a_szCommand, const char* a_szWord) {
  if (strcmp(a_szWord, "success") != 0) return;
  pthread_mutex_lock(&s_mutex);
  if (!strcmp(a_szCommand, "resourcelock")) {
    s_locked = 1;
    s_lockCount++;
  }
  if (!strcmp(a_szCommand, "resourceunlock")) {
    s_locked = 0;
    s_lockCount--;
  }
  pthread_mutex_unlock(&s_mutex);
}

DEVICELIB_EXPORT char* ScannerEntry(char* a_szTask) {
  if (!a_szTask) return NULL;
  Record(a_szTask);
  char command[64];
  CommandOf(a_szTask, command, sizeof command);
  CountCommand(command);
  /* A command a test holds waits here: devicelib_hold.c. */
  HoldAwait(command);
  const enum Command ecommand = Classify(command);
  int once = 0;
  static __thread struct LaterAnswer later;
  const char* word = WordFor(command, a_szTask, &once, &later);
  /* The scanner service's button monitoring: devicelib_monitor.c. */
  const char* monitorWord = MonitorObserve(command, a_szTask);
  if (monitorWord) word = monitorWord;
  const char* maintenanceWord = MaintenanceWord(command);
  if (maintenanceWord && !strcmp(word, "success")) word = maintenanceWord;
  FollowLock(command, word);
  if (ecommand == COMMAND_INTERFACECLOSE) StopThread();
  if (!strcmp(word, "(none)")) return NULL;
  pthread_mutex_lock(&s_mutex);
  SimWindowsTake(&s_windows, a_szTask, command);
  switch (ecommand) {
    case COMMAND_SETCONFIG:
      KeepLeaves(a_szTask, "setconfig");
      break;
    case COMMAND_PASSTHROUGHDEVICEMANAGER:
      KeepLeaves(a_szTask, "setmeter");
      break;
    case COMMAND_SCANREQUESTSTOP:
      if (!strcmp(word, "success")) s_blStopped = 1;
      break;
    case COMMAND_GETOUTPUT:
      /* An image not ready at this one ask is ready right after it, and
       * the device says so, as it promises.  After any other word it calls
       * back only when the test asked it to: a device need not. */
      if (once && later.szCallback[0])
        Queue(later.szCallback, "");
      else if (once && !strcmp(word, "noimageready"))
        Queue("imageavailable", "");
      break;
    case COMMAND_USERINPUT:
      MultifeedUserInput(a_szTask);
      break;
    case COMMAND_INTERFACECLOSE:
      DevicePagesClose();
      break;
    case COMMAND_INTERFACEOPEN:
      if (!strcmp(word, "success") && OpenScanner(a_szTask) != 0) word = "disconnected";
      break;
    default:
      break;
  }
  pthread_mutex_unlock(&s_mutex);
  if (ecommand == COMMAND_REGISTERCALLBACK && !strcmp(word, "success")) Register(a_szTask);
  /* The id answered: up to 20 characters after "id='". */
  char id[32] = "0";
  const char* at = strstr(a_szTask, "id='");
  if (at) {
    size_t i = 0;
    for (; i < 20 && at[4 + i]; i++) id[i] = at[4 + i];
    id[i] = 0;
  }
  struct Reply reply = {s_reply, 0};
  const int ownReport = once && later.szReport[0];
  if ((ecommand == COMMAND_GETOUTPUT || ecommand == COMMAND_SCANBEGIN) && !strcmp(word, "success")) {
    /* The status line carries the scan's own word. */
    static __thread char body[REPLY_SIZE];
    struct Reply scan = {body, 0};
    pthread_mutex_lock(&s_mutex);
    const char* scanWord = ecommand == COMMAND_GETOUTPUT ? ScanStep(&scan) : ScanBegin(&scan, a_szTask);
    pthread_mutex_unlock(&s_mutex);
    PutHead(&reply, id, scanWord);
    if (scan.used) PutText(&reply, body);
    word = scanWord;
  } else {
    PutHead(&reply, id, word);
  }
  if (!strcmp(word, "endofoutput")) {
    pthread_mutex_lock(&s_mutex);
    s_iJobEnds++;
    pthread_mutex_unlock(&s_mutex);
  }
  if (ownReport)
    PutText(&reply, later.szReport);
  else if (!ReplaceReports(&reply, command))
    PutReports(&reply, ecommand, command, a_szTask);
  if (s_szExtraReport[0] && (!s_szExtraCommand[0] || !strcmp(s_szExtraCommand, command)))
    PutText(&reply, s_szExtraReport);
  PUT_LITERAL(&reply, "</task>\n");
  /* The length into the 20-digit bytes field, over the zeros the head
   * wrote there. */
  size_t length = reply.used;
  for (int i = 19; i >= 0 && length; i--, length /= 10) reply.p[13 + i] = (char)('0' + length % 10);
  return reply.p;
}

/* The device-event entry: its presence marks the library as current for
 * the scanner service, which loads it to check.  Every task is recorded
 * and answered with success. */
DEVICELIB_EXPORT char* DeviceEvent(char* a_szTask) {
  static char s_event[256];
  if (!a_szTask) return NULL;
  Record(a_szTask);
  snprintf(s_event, sizeof s_event, "%s",
           "<task bytes='00000000000000000000' id='00000000000000000000' reply='0'>\n"
           "\t<reportstatus>\n\t\t<status>success</status>\n\t</reportstatus>\n</task>\n");
  return s_event;
}

/* ---------------------------------------------------------------------
 * What a test steers. */

/* The status word of a command ("*": every command;
 * "registercallback/<callbackname>": the registration of that callback
 * alone); null forgets every word set.  "(none)" makes ScannerEntry answer
 * nothing. */
DEVICELIB_EXPORT void DevicelibAnswer(const char* a_szCommand, const char* a_szWord) {
  pthread_mutex_lock(&s_mutex);
  if (!a_szCommand || !a_szWord) {
    s_answerCount = 0;
  } else if (s_answerCount < ANSWERS) {
    snprintf(s_answers[s_answerCount].szCommand, sizeof s_answers[0].szCommand, "%s", a_szCommand);
    snprintf(s_answers[s_answerCount].szWord, sizeof s_answers[0].szWord, "%s", a_szWord);
    s_answerCount++;
  }
  pthread_mutex_unlock(&s_mutex);
}

/* The word for one later task of the command: its n-th task from now on
 * (1: the next) is answered with it, once, ahead of the words set with
 * DevicelibAnswer; the tasks before and after it are answered as
 * before.  A null command forgets every such word. */
DEVICELIB_EXPORT void DevicelibAnswerAtWith(const char* a_szCommand, int a_iTask, const char* a_szWord,
                                            const char* a_szReport, const char* a_szCallback);
DEVICELIB_EXPORT void DevicelibAnswerAt(const char* a_szCommand, int a_iTask, const char* a_szWord) {
  DevicelibAnswerAtWith(a_szCommand, a_iTask, a_szWord, NULL, NULL);
}

/* DevicelibAnswerAt with that one answer's reports in place of its own
 * (null: its own) and the callback of the name delivered after it (null:
 * none, but for noimageready, after which the device calls back
 * imageavailable as it promises). */
DEVICELIB_EXPORT void DevicelibAnswerAtWith(const char* a_szCommand, int a_iTask, const char* a_szWord,
                                            const char* a_szReport, const char* a_szCallback) {
  pthread_mutex_lock(&s_mutex);
  if (!a_szCommand || !a_szWord) {
    s_laterCount = 0;
  } else if (s_laterCount < ANSWERS && a_iTask > 0) {
    struct LaterAnswer* later = &s_later[s_laterCount];
    snprintf(later->szCommand, sizeof later->szCommand, "%s", a_szCommand);
    snprintf(later->szWord, sizeof later->szWord, "%s", a_szWord);
    snprintf(later->szReport, sizeof later->szReport, "%s", a_szReport ? a_szReport : "");
    snprintf(later->szCallback, sizeof later->szCallback, "%s", a_szCallback ? a_szCallback : "");
    later->iLeft = a_iTask;
    s_laterCount++;
  }
  pthread_mutex_unlock(&s_mutex);
}

/* The command is answered with the word (and the reports, when given, in
 * place of its own) until the device receives a task of the other command,
 * then as before: a device that asks the user and waits for the answer
 * (the word for getoutput, "userinput" the other).  This word comes before
 * those set with DevicelibAnswer.  A null command forgets it. */
DEVICELIB_EXPORT void DevicelibAnswerUntil(const char* a_szCommand, const char* a_szWord, const char* a_szReport,
                                           const char* a_szUntil) {
  pthread_mutex_lock(&s_mutex);
  memset(&s_until, 0, sizeof s_until);
  if (a_szCommand && a_szWord && a_szUntil) {
    snprintf(s_until.szCommand, sizeof s_until.szCommand, "%s", a_szCommand);
    snprintf(s_until.szWord, sizeof s_until.szWord, "%s", a_szWord);
    snprintf(s_until.szReport, sizeof s_until.szReport, "%s", a_szReport ? a_szReport : "");
    snprintf(s_until.szUntil, sizeof s_until.szUntil, "%s", a_szUntil);
  }
  pthread_mutex_unlock(&s_mutex);
}

/* Reports added to the replies of a command (every command when null). */
DEVICELIB_EXPORT void DevicelibExtraReport(const char* a_szCommand, const char* a_szReport) {
  pthread_mutex_lock(&s_mutex);
  snprintf(s_szExtraCommand, sizeof s_szExtraCommand, "%s", a_szCommand ? a_szCommand : "");
  snprintf(s_szExtraReport, sizeof s_szExtraReport, "%s", a_szReport ? a_szReport : "");
  pthread_mutex_unlock(&s_mutex);
}

/* Reports a command answers with in place of its own (its other doings,
 * such as registering a callback, stay); null forgets them. */
DEVICELIB_EXPORT void DevicelibReplaceReport(const char* a_szCommand, const char* a_szReport) {
  pthread_mutex_lock(&s_mutex);
  snprintf(s_szOwnCommand, sizeof s_szOwnCommand, "%s", a_szCommand && a_szReport ? a_szCommand : "");
  snprintf(s_szOwnReport, sizeof s_szOwnReport, "%s", a_szCommand && a_szReport ? a_szReport : "");
  pthread_mutex_unlock(&s_mutex);
}

/* Delivers the registered callback of the name, count times, from the
 * library's thread, with the elements given after the two every callback
 * carries. */
DEVICELIB_EXPORT void DevicelibCallback(const char* a_szName, const char* a_szElements, int a_iCount) {
  pthread_mutex_lock(&s_mutex);
  for (int i = 0; i < a_iCount; i++) Queue(a_szName, a_szElements);
  pthread_mutex_unlock(&s_mutex);
}

/* The device goes offline (0) or online again (1): its tasks are answered
 * "disconnected" meanwhile, and its connection-change callback says so. */
DEVICELIB_EXPORT void DevicelibOnline(int a_iOnline) {
  pthread_mutex_lock(&s_mutex);
  s_offline = !a_iOnline;
  Queue("connectionchange", a_iOnline ? "<deviceonline>true</deviceonline>" : "<deviceonline>false</deviceonline>");
  pthread_mutex_unlock(&s_mutex);
}

/* Waits until every callback asked for was delivered; 0 when they were
 * within the time, 1 otherwise. */
DEVICELIB_EXPORT int DevicelibWaitDelivered(int a_iTimeoutMs) {
  struct timespec deadline;
  clock_gettime(CLOCK_REALTIME, &deadline);
  deadline.tv_sec += a_iTimeoutMs / 1000;
  deadline.tv_nsec += (long)(a_iTimeoutMs % 1000) * 1000000L;
  if (deadline.tv_nsec >= 1000000000L) {
    deadline.tv_sec++;
    deadline.tv_nsec -= 1000000000L;
  }
  pthread_mutex_lock(&s_mutex);
  int sts = 0;
  while ((s_pendingCount > 0 || s_busyDelivering) && sts == 0)
    if (pthread_cond_timedwait(&s_idle, &s_mutex, &deadline) != 0) sts = 1;
  pthread_mutex_unlock(&s_mutex);
  return sts;
}

/* Whether a callback of the name is registered. */
DEVICELIB_EXPORT int DevicelibRegistered(const char* a_szName) {
  pthread_mutex_lock(&s_mutex);
  int found = 0;
  for (int i = 0; i < s_callbackCount; i++)
    if (!strcmp(s_callbacks[i].szName, a_szName)) found = 1;
  pthread_mutex_unlock(&s_mutex);
  return found;
}

/* Whether the device resource lock is held: 1 from a resourcelock the
 * device accepted until a resourceunlock. */
DEVICELIB_EXPORT int DevicelibLocked(void) {
  pthread_mutex_lock(&s_mutex);
  const int locked = s_locked;
  pthread_mutex_unlock(&s_mutex);
  return locked;
}

/* The lock counted: the accepted locks less the accepted unlocks.  The
 * lock itself is a flag (any unlock frees it): the count tells a test
 * whether a stretch of tasks released more than it locked. */
DEVICELIB_EXPORT int DevicelibLockCount(void) {
  pthread_mutex_lock(&s_mutex);
  const int count = s_lockCount;
  pthread_mutex_unlock(&s_mutex);
  return count;
}

/* The tasks received so far; the first 16,384 are kept. */
DEVICELIB_EXPORT int DevicelibTaskCount(void) {
  pthread_mutex_lock(&s_mutex);
  int count = s_taskCount;
  pthread_mutex_unlock(&s_mutex);
  return count;
}

DEVICELIB_EXPORT const char* DevicelibTask(int a_iIndex) {
  pthread_mutex_lock(&s_mutex);
  const char* task = a_iIndex >= 0 && a_iIndex < s_taskCount && a_iIndex < TASKS_KEPT ? s_tasks[a_iIndex] : NULL;
  pthread_mutex_unlock(&s_mutex);
  return task;
}

/* How many tasks of the command it received, also past the tasks kept. */
DEVICELIB_EXPORT int DevicelibCommandCount(const char* a_szCommand) {
  pthread_mutex_lock(&s_mutex);
  int count = 0;
  for (int i = 0; a_szCommand && i < s_countedCount; i++)
    if (!strcmp(s_counted[i].szCommand, a_szCommand)) count = s_counted[i].iCount;
  pthread_mutex_unlock(&s_mutex);
  return count;
}

/* The batch the next scan feeds: sheets, and the folder its page images
 * are written to. */
DEVICELIB_EXPORT void DevicelibScanBatch(int a_iSheets, const char* a_szFolder) {
  pthread_mutex_lock(&s_mutex);
  s_iBatchSheets = a_iSheets;
  snprintf(s_szBatchFolder, sizeof s_szBatchFolder, "%s", a_szFolder ? a_szFolder : ".");
  pthread_mutex_unlock(&s_mutex);
}

/* Trouble on request: "warmup" with the milliseconds the lamps take
 * (negative: a time not known, and the lamps warm until the next reset),
 * "jam" or "multifeed" with the sheet it happens at (a multifeed holds the
 * sheet for the user under the interactive multifeed response), "hold" and
 * "holdrear" with the sheet kept in hand, before its front or its rear,
 * until the device is told to stop. */
DEVICELIB_EXPORT void DevicelibScanTrouble(const char* a_szKind, int a_iValue) {
  pthread_mutex_lock(&s_mutex);
  if (!strcmp(a_szKind, "warmup")) s_iWarmupMs = a_iValue;
  if (!strcmp(a_szKind, "jam")) s_iJamSheet = a_iValue;
  if (!strcmp(a_szKind, "multifeed")) s_iMultifeedSheet = a_iValue;
  if (!strcmp(a_szKind, "hold") || !strcmp(a_szKind, "holdrear")) {
    s_iHoldSheet = a_iValue;
    s_iHoldSide = !strcmp(a_szKind, "holdrear");
  }
  pthread_mutex_unlock(&s_mutex);
}

/* How many tasks it answered endofoutput: the ends of a job it said itself. */
DEVICELIB_EXPORT int DevicelibJobEnds(void) {
  pthread_mutex_lock(&s_mutex);
  const int ends = s_iJobEnds;
  pthread_mutex_unlock(&s_mutex);
  return ends;
}

/* The texts the image ids of later reports begin and end with. */
DEVICELIB_EXPORT void DevicelibScanImageId(const char* a_szPrefix, const char* a_szSuffix) {
  pthread_mutex_lock(&s_mutex);
  snprintf(s_szImageIdPrefix, sizeof s_szImageIdPrefix, "%s", a_szPrefix ? a_szPrefix : "");
  snprintf(s_szImageIdSuffix, sizeof s_szImageIdSuffix, "%s", a_szSuffix ? a_szSuffix : "");
  pthread_mutex_unlock(&s_mutex);
}

/* The groups of the getecdo reply (the content of reportecdo); null puts
 * the stand-in's own items back. */
DEVICELIB_EXPORT void DevicelibEcdo(const char* a_szGroups) {
  pthread_mutex_lock(&s_mutex);
  if (a_szGroups)
    snprintf(s_szEcdo, sizeof s_szEcdo, "\t<reportecdo>\n%s\t</reportecdo>\n", a_szGroups);
  else
    s_szEcdo[0] = 0;
  pthread_mutex_unlock(&s_mutex);
}

/* A value the device holds, as getconfig answers it; null when it holds
 * none. */
DEVICELIB_EXPORT const char* DevicelibValue(const char* a_szName) {
  pthread_mutex_lock(&s_mutex);
  const char* value = ValueOf(a_szName);
  pthread_mutex_unlock(&s_mutex);
  return value;
}

/* Back to the state of a fresh load. */
DEVICELIB_EXPORT void DevicelibReset(void) {
  StopThread();
  pthread_mutex_lock(&s_mutex);
  DevicePagesClose();
  for (int i = 0; i < s_taskCount && i < TASKS_KEPT; i++) free(s_tasks[i]);
  s_taskCount = 0;
  s_countedCount = 0;
  s_answerCount = 0;
  s_laterCount = 0;
  memset(&s_until, 0, sizeof s_until);
  s_callbackCount = 0;
  s_offline = 0;
  s_locked = 0;
  s_lockCount = 0;
  s_szExtraReport[0] = s_szExtraCommand[0] = 0;
  s_szOwnReport[0] = s_szOwnCommand[0] = 0;
  s_windows.iCount = 0;
  s_windows.blAdding = 0;
  s_valueCount = 0;
  s_szEcdo[0] = 0;
  s_iBatchSheets = s_iWarmupMs = s_iJamSheet = s_iMultifeedSheet = s_iHoldSheet = s_iHoldSide = s_blStopped = 0;
  s_szImageIdPrefix[0] = s_szImageIdSuffix[0] = 0;
  MultifeedReset();
  pthread_mutex_unlock(&s_mutex);
  MaintenanceReset();
  HoldReset();
}

DEVICELIB_EXPORT int SimulationCallback(unsigned int request, unsigned long zero, void* command,
                                        unsigned long commandSize, void* data, unsigned long dataSize,
                                        unsigned long* returned, unsigned long value, void* completion,
                                        void* thread) {
  (void)zero; (void)command; (void)commandSize; (void)data; (void)value; (void)completion; (void)thread;
  s_calls++;
  s_lastRequest = request;
  if (returned) *returned = dataSize;
  return 0;
}

DEVICELIB_EXPORT int DeviceLibSimulationCalls(void) { return s_calls; }

/* Where the pages come from ("simulated", "usb", "ether") and how many
 * were read from a scanner. */
DEVICELIB_EXPORT const char* DevicelibPageSource(void) { return DevicePagesSource(); }
DEVICELIB_EXPORT int DevicelibPagesRead(void) { return DevicePagesRead(); }
DEVICELIB_EXPORT unsigned int DeviceLibLastRequest(void) { return s_lastRequest; }
