/* Stand-in for the per-model image-processing component "zibro": its one
 * export ZibEntry takes a task text and returns a reply text that stays its
 * own until the next call.  It answers getversion with a version number,
 * getversionuser with a text, querysupport with its inquiry and every
 * other command with success.  It keeps the windows of the configuration
 * series it receives (setconfig, windowadd); each setinput (a device
 * image report) gives one output per window of that side: getoutput reads
 * the device's image and writes it again beside the input as a TIFF of
 * the window's format, compression, resolution and size, and answers with
 * its reportimage (fail when the input cannot be read), then endofoutput.
 * It answers getecdo with a few colour-dropout items.  Each command received
 * is appended, one name a line, to zibro.tasks beside the library; the
 * whole tasks of each configuration series, setupbegin to setupend, to
 * zibro.series; and zibro.ini there, when present, steers
 * the answers (key=value lines):
 *   version=N            the getversion number (6100000)
 *   versionuser=TEXT     the getversionuser text
 *   nomemory=1           every command but interfaceopen and interfaceclose
 *                        answers nomemory
 *   status.COMMAND=WORD  that command answers with that status word
 *   bigreply=COMMAND     that command's reply is padded past one MiB
 *   report.COMMAND=TEXT  that command's reply carries TEXT after its reports
 *   record=0             nothing is appended to zibro.tasks
 * The helper program quorin reads the same file for its own switches. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <sys/stat.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "simpage.h"

#define ZIBRO_EXPORT __attribute__((visibility("default")))

static char* s_reply;
static size_t s_replySize;
static unsigned long s_counter;

/* The configuration and the input whose outputs are due. */
static struct SimWindows s_windows;
static char s_szInput[1024];
static char s_szInputCamera[SIM_NAME];
static char s_szInputEndOfSheet[SIM_NAME];
static int s_iInputSheet;
static int s_iNextWindow = SIM_WINDOWS;

/* The file of that name beside this library. */
static void Beside(const char* name, char* path, size_t size) {
  Dl_info info;
  path[0] = 0;
  if (!dladdr((void*)Beside, &info) || !info.dli_fname) return;
  const char* slash = strrchr(info.dli_fname, '/');
  int folder = slash ? (int)(slash - info.dli_fname) : 0;
  snprintf(path, size, "%.*s%s%s", folder, info.dli_fname, slash ? "/" : "", name);
}

/* zibro.ini as last read; read again whenever the file changed. */
static char s_settings[8192];
static struct timespec s_settingsTime;
static off_t s_settingsSize = -1;

static void LoadSettings(void) {
  char path[1024];
  struct stat st;
  Beside("zibro.ini", path, sizeof path);
  if (stat(path, &st) != 0) {
    s_settings[0] = 0;
    s_settingsSize = -1;
    return;
  }
  if (st.st_size == s_settingsSize && st.st_mtim.tv_sec == s_settingsTime.tv_sec &&
      st.st_mtim.tv_nsec == s_settingsTime.tv_nsec)
    return;
  FILE* file = fopen(path, "r");
  size_t n = file ? fread(s_settings, 1, sizeof s_settings - 1, file) : 0;
  if (file) fclose(file);
  s_settings[n] = 0;
  s_settingsSize = st.st_size;
  s_settingsTime = st.st_mtim;
}

/* The value of a key of zibro.ini, or the fallback. */
static void Setting(const char* key, const char* fallback, char* value, size_t size) {
  snprintf(value, size, "%s", fallback);
  size_t length = strlen(key);
  for (const char* line = s_settings; *line;) {
    size_t end = strcspn(line, "\r\n");
    if (end > length && strncmp(line, key, length) == 0 && line[length] == '=') {
      snprintf(value, size, "%.*s", (int)(end - length - 1), line + length + 1);
      return;
    }
    line += end;
    line += strspn(line, "\r\n");
  }
}

static void Append(const char* name, const char* text) {
  char path[1024];
  Beside(name, path, sizeof path);
  FILE* file = fopen(path, "a");
  if (!file) return;
  fprintf(file, "%s\n", text);
  fclose(file);
}

static void Record(const char* command) { Append("zibro.tasks", command); }

/* The tasks of a configuration series, whole. */
static int s_blInSeries;
static void RecordSeries(const char* command, const char* task) {
  if (strcmp(command, "setupbegin") == 0) s_blInSeries = 1;
  if (s_blInSeries) Append("zibro.series", task);
  if (strcmp(command, "setupend") == 0) s_blInSeries = 0;
}

static const char s_szEcdo[] =
    "\t<reportecdo>\n"
    "\t\t<ecdo>red</ecdo><text>Red</text><algorithm>normal</algorithm>\n"
    "\t\t<ecdo>green</ecdo><text>Green</text><algorithm>vmcdo</algorithm>\n"
    "\t\t<ecdo>blue</ecdo><text>Blue</text><algorithm>normalformdata</algorithm>\n"
    "\t</reportecdo>\n";

/* The name of the task's first element, and its id. */
static void ReadTask(const char* task, char* command, size_t size, unsigned long* id) {
  command[0] = 0;
  *id = 0;
  const char* start = strstr(task, "<task");
  if (!start) return;
  const char* idText = strstr(start, " id='");
  if (idText) *id = strtoul(idText + 5, NULL, 10);
  const char* end = strchr(start, '>');
  const char* element = end ? strchr(end, '<') : NULL;
  if (!element || element[1] == '/') return;
  size_t length = strcspn(element + 1, " \t\r\n/>");
  snprintf(command, size, "%.*s", (int)(length < size ? length : size - 1), element + 1);
}

/* Takes a device image report as the input. */
static void SetInput(const char* task) {
  char id[SIM_NAME];
  SimContent(task, "imagefilename", s_szInput, sizeof s_szInput);
  SimContent(task, "cameratype", s_szInputCamera, sizeof s_szInputCamera);
  SimContent(task, "endofsheet", s_szInputEndOfSheet, sizeof s_szInputEndOfSheet);
  SimContent(task, "imageid", id, sizeof id);
  s_iInputSheet = 0;
  sscanf(id, "sheet%d", &s_iInputSheet);
  s_iNextWindow = 0;
}

/* The input's next output into the body: the status word. */
static const char* NextOutput(char* body, size_t size) {
  for (; s_iNextWindow < s_windows.iCount; s_iNextWindow++) {
    const struct SimWindow* window = &s_windows.aWindow[s_iNextWindow];
    if (strcmp(window->szCamera, s_szInputCamera) != 0) continue;
    s_iNextWindow++;
    char path[1200], id[256];
    const char* dot = strrchr(s_szInput, '.');
    snprintf(path, sizeof path, "%.*s_%s.tif", (int)(dot ? dot - s_szInput : (long)strlen(s_szInput)), s_szInput,
             window->szId);
    const char* slash = strrchr(path, '/');
    snprintf(id, sizeof id, "%.*s", (int)(strlen(slash ? slash + 1 : path) - 4), slash ? slash + 1 : path);
    /* The window's image is made from the device's: converted to the
     * window's format and compression, scaled to its size. */
    struct SimPage page;
    SimPageOfWindow(&page, window, s_iInputSheet, !strcmp(s_szInputCamera, "rear"));
    const long bytes = SimConvertPage(s_szInput, path, &page);
    if (bytes < 0) return "fail";
    SimReportImage(body, size, path, id, window->szId, s_szInputCamera, &page, bytes, s_szInputEndOfSheet);
    return "success";
  }
  return "endofoutput";
}

/* Makes the reply: envelope, the status, then the body. */
static char* Reply(unsigned long id, const char* status, const char* body, size_t padding) {
  static const char head[] = "<task bytes='%020lu' id='%020lu' reply='%020lu'>\n";
  size_t needed = strlen(head) + 64 + strlen(status) + strlen(body) + padding + 128;
  if (needed > s_replySize) {
    free(s_reply);
    s_reply = malloc(needed);
    s_replySize = s_reply ? needed : 0;
    if (!s_reply) return NULL;
  }
  int n = snprintf(s_reply, s_replySize, "<task bytes='%020lu' id='%020lu' reply='%020lu'>\n", 0UL, ++s_counter, id);
  n += snprintf(s_reply + n, s_replySize - n, "\t<reportstatus>\n\t\t<status>%s</status>\n\t</reportstatus>\n%s", status, body);
  if (padding) {
    n += snprintf(s_reply + n, s_replySize - n, "\t<reportmessage>");
    memset(s_reply + n, 'x', padding);
    n += (int)padding;
    n += snprintf(s_reply + n, s_replySize - n, "</reportmessage>\n");
  }
  n += snprintf(s_reply + n, s_replySize - n, "</task>\n");
  char bytes[21];
  snprintf(bytes, sizeof bytes, "%020d", n);
  memcpy(strstr(s_reply, "bytes='") + 7, bytes, 20);
  return s_reply;
}

ZIBRO_EXPORT char* ZibEntry(const char* task) {
  char command[64], status[64], key[128], value[256];
  static char body[4096];
  unsigned long id = 0;
  if (!task) return Reply(0, "fail", "", 0);
  ReadTask(task, command, sizeof command, &id);
  LoadSettings();
  Setting("record", "1", value, sizeof value);
  if (atoi(value)) {
    Record(command[0] ? command : "(none)");
    RecordSeries(command, task);
  }

  snprintf(status, sizeof status, "success");
  body[0] = 0;
  if (strcmp(command, "getversion") == 0) {
    Setting("version", "6100000", value, sizeof value);
    snprintf(body, sizeof body, "\t<reportversion>\n\t\t<versionnumber>%s</versionnumber>\n\t</reportversion>\n", value);
  } else if (strcmp(command, "getversionuser") == 0) {
    Setting("versionuser", "Zibro 6.10 (simulated)", value, sizeof value);
    snprintf(body, sizeof body, "\t<reportversionuser>\n\t\t<versionzibro>%s</versionzibro>\n\t</reportversionuser>\n",
             value);
  } else if (strcmp(command, "querysupport") == 0) {
    snprintf(body, sizeof body,
             "\t<reportinquiry>\n\t\t<enum><id>zibrolanguage</id><value>en_usa</value><value>de_de</value></enum>\n"
             "\t</reportinquiry>\n");
  } else if (strcmp(command, "getecdo") == 0) {
    snprintf(body, sizeof body, "%s", s_szEcdo);
  } else if (strcmp(command, "getoutput") == 0) {
    snprintf(status, sizeof status, "%s", NextOutput(body, sizeof body));
  } else if (strcmp(command, "setinput") == 0) {
    SetInput(task);
  } else {
    SimWindowsTake(&s_windows, task, command);
  }
  Setting("nomemory", "0", value, sizeof value);
  if (atoi(value) && strcmp(command, "interfaceopen") && strcmp(command, "interfaceclose"))
    snprintf(status, sizeof status, "nomemory");
  snprintf(key, sizeof key, "status.%s", command);
  Setting(key, status, value, sizeof value);
  snprintf(status, sizeof status, "%.63s", value);
  snprintf(key, sizeof key, "report.%s", command);
  Setting(key, "", value, sizeof value);
  if (value[0]) snprintf(body + strlen(body), sizeof body - strlen(body), "%s\n", value);
  Setting("bigreply", "", value, sizeof value);
  return Reply(id, status, body, value[0] && strcmp(value, command) == 0 ? 1200000 : 0);
}

/* The last reply goes with the library. */
__attribute__((destructor)) static void ReleaseReply(void) {
  free(s_reply);
  s_reply = NULL;
  s_replySize = 0;
}
