/* The stand-in's maintenance answers.  A calibration begins with a lamp
 * warm-up when a test asked for one (lampswarming with the seconds in a
 * reportlampstatus) and its run ends in a paper jam or a multifeed on
 * request; its feeder's paper sensor reports it empty on request.  getlog writes the log, on request, as two data files in the
 * model's "logs" folder and names them in its reportlog.  getecdocustom lists the custom
 * colour-dropout types.  Image reports carry autocoloramount and
 * autocolorthreshold once a test set them.  The feeder's inquiry carries
 * elements a test gives it. */
#define _GNU_SOURCE
#include "devicelib_maintenance.h"

#include <dlfcn.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "devicelib_monitor.h"
#include "simpage.h"

#define DEVICELIB_EXPORT __attribute__((visibility("default")))

static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static int s_iWarmupSeconds;
static char s_szRunWord[32];
static int s_iAutoColorAmount = -1;
static int s_iAutoColorThreshold = -1;
static int s_blLogFiles;
static int s_blEcdoCustom;
static int s_blFeederEmpty;
static char s_szInquiryElements[4096];

/* The model's folder, where the library lies in "lib". */
static void ModelFolder(char* a_szFolder, size_t a_size) {
  Dl_info info;
  a_szFolder[0] = 0;
  if (!dladdr((void*)&ModelFolder, &info) || !info.dli_fname) return;
  snprintf(a_szFolder, a_size, "%s", info.dli_fname);
  for (int i = 0; i < 2; i++) {
    char* slash = strrchr(a_szFolder, '/');
    if (slash) *slash = 0;
  }
}

static long WriteLogFile(const char* a_szPath, const char* a_szType, int a_iPart) {
  FILE* file = fopen(a_szPath, "w");
  if (!file) return -1;
  const int n = fprintf(file, "simulated %s log, part %d\r\n", a_szType, a_iPart);
  fclose(file);
  return n;
}

static void PutLog(const char* a_szTask, char* a_szOut, size_t a_size) {
  char type[64], folder[1024], first[1200], second[1200];
  SimContent(a_szTask, "logtype", type, sizeof type);
  pthread_mutex_lock(&s_mutex);
  const int files = s_blLogFiles;
  pthread_mutex_unlock(&s_mutex);
  if (!files) {
    /* Only named, as a device that keeps its logs to itself. */
    snprintf(a_szOut, a_size,
             "\t<reportlog>\n\t\t<logtype>%s</logtype>\n\t\t<datafile>\n\t\t\t<filename>%s.log</filename>\n"
             "\t\t\t<datasize>0</datasize>\n\t\t</datafile>\n\t</reportlog>\n",
             type, type);
    return;
  }
  /* The log type becomes a file name: only a plain word is taken. */
  if (!type[0] || strspn(type, "abcdefghijklmnopqrstuvwxyz_") != strlen(type)) snprintf(type, sizeof type, "log");
  ModelFolder(folder, sizeof folder);
  strncat(folder, "/logs", sizeof folder - strlen(folder) - 1);
  mkdir(folder, 0755);
  snprintf(first, sizeof first, "%s/%s.log", folder, type);
  snprintf(second, sizeof second, "%s/%s_data.log", folder, type);
  const long size1 = WriteLogFile(first, type, 1);
  const long size2 = WriteLogFile(second, type, 2);
  snprintf(a_szOut, a_size,
           "\t<reportlog>\n\t\t<logtype>%s</logtype>\n"
           "\t\t<datafile>\n\t\t\t<filename><![CDATA[%s]]></filename>\n\t\t\t<datasize>%ld</datasize>\n\t\t</datafile>\n"
           "\t\t<datafile>\n\t\t\t<filename><![CDATA[%s]]></filename>\n\t\t\t<datasize>%ld</datasize>\n\t\t</datafile>\n"
           "\t</reportlog>\n",
           type, first, size1, second, size2);
}

const char* MaintenanceWord(const char* a_szCommand) {
  static __thread char word[32];
  const char* answer = NULL;
  /* Only the calibration commands have a word of their own: every other
   * task passes without the mutex. */
  const int begin = !strcmp(a_szCommand, "calibratebegin");
  if (!begin && strcmp(a_szCommand, "calibraterun") != 0) return NULL;
  pthread_mutex_lock(&s_mutex);
  if (begin && s_iWarmupSeconds > 0) {
    answer = "lampswarming";
  } else if (!begin && s_szRunWord[0]) {
    snprintf(word, sizeof word, "%s", s_szRunWord);
    answer = word;
  }
  pthread_mutex_unlock(&s_mutex);
  return answer;
}

void MaintenanceReports(const char* a_szCommand, const char* a_szTask, char* a_szOut, size_t a_size) {
  a_szOut[0] = 0;
  if (!strcmp(a_szCommand, "getlog")) {
    PutLog(a_szTask, a_szOut, a_size);
  } else if (!strcmp(a_szCommand, "calibratebegin")) {
    pthread_mutex_lock(&s_mutex);
    if (s_iWarmupSeconds > 0)
      snprintf(a_szOut, a_size, "\t<reportlampstatus>\n\t\t<lampwarmuptime>%d</lampwarmuptime>\n\t</reportlampstatus>\n",
               s_iWarmupSeconds);
    s_iWarmupSeconds = 0;
    pthread_mutex_unlock(&s_mutex);
  } else if (!strcmp(a_szCommand, "getecdocustom")) {
    snprintf(a_szOut, a_size,
             "\t<reportecdolist>\n\t\t<ecdo>custom1</ecdo><text>Custom one</text>\n\t</reportecdolist>\n");
  }
}

void MaintenanceImageElements(char* a_szOut, size_t a_size) {
  a_szOut[0] = 0;
  pthread_mutex_lock(&s_mutex);
  if (s_iAutoColorAmount >= 0)
    snprintf(a_szOut, a_size, "\t\t<autocoloramount>%d</autocoloramount>\n\t\t<autocolorthreshold>%d</autocolorthreshold>\n",
             s_iAutoColorAmount, s_iAutoColorThreshold);
  pthread_mutex_unlock(&s_mutex);
}

void MaintenanceInquiryElements(char* a_szOut, size_t a_size) {
  pthread_mutex_lock(&s_mutex);
  snprintf(a_szOut, a_size, "%s%s", s_blEcdoCustom ? "\t\t<supported><id>ecdocustom</id></supported>\n" : "",
           s_szInquiryElements);
  pthread_mutex_unlock(&s_mutex);
}

const char* MaintenancePaperDetected(void) {
  pthread_mutex_lock(&s_mutex);
  const int empty = s_blFeederEmpty;
  pthread_mutex_unlock(&s_mutex);
  return empty ? "false" : "true";
}

void MaintenanceReset(void) {
  pthread_mutex_lock(&s_mutex);
  s_blFeederEmpty = 0;
  s_iWarmupSeconds = 0;
  s_szRunWord[0] = 0;
  s_iAutoColorAmount = s_iAutoColorThreshold = -1;
  s_blLogFiles = 0;
  s_blEcdoCustom = 0;
  s_szInquiryElements[0] = 0;
  pthread_mutex_unlock(&s_mutex);
}

/* The switches: "warmup" with the seconds the next calibration's lamps
 * take; "calibraterun" with 0 (success), 1 (paperjam) or 2 (multifeed) for
 * the calibration runs that follow; "logfiles" 1 to have getlog write its
 * data files (otherwise it only names one); "ecdocustom" 1 to have the
 * inquiry say the library itself keeps the custom colour-dropout types;
 * "emptyfeeder" 1 to have the paper sensor find no paper until it is set
 * back to 0. */
DEVICELIB_EXPORT void DevicelibMaintenance(const char* a_szSwitch, int a_iValue) {
  pthread_mutex_lock(&s_mutex);
  if (!strcmp(a_szSwitch, "warmup")) s_iWarmupSeconds = a_iValue;
  if (!strcmp(a_szSwitch, "logfiles")) s_blLogFiles = a_iValue != 0;
  if (!strcmp(a_szSwitch, "ecdocustom")) s_blEcdoCustom = a_iValue != 0;
  if (!strcmp(a_szSwitch, "emptyfeeder")) s_blFeederEmpty = a_iValue != 0;
  if (!strcmp(a_szSwitch, "calibraterun"))
    snprintf(s_szRunWord, sizeof s_szRunWord, "%s", a_iValue == 1 ? "paperjam" : a_iValue == 2 ? "multifeed" : "");
  pthread_mutex_unlock(&s_mutex);
}

/* Elements the feeder's inquiry carries from now on, besides its own (null:
 * none). */
DEVICELIB_EXPORT void DevicelibInquiryElements(const char* a_szElements) {
  pthread_mutex_lock(&s_mutex);
  snprintf(s_szInquiryElements, sizeof s_szInquiryElements, "%s", a_szElements ? a_szElements : "");
  pthread_mutex_unlock(&s_mutex);
}

/* The colour amount and threshold of every image report from now on; a
 * negative amount leaves them out again. */
DEVICELIB_EXPORT void DevicelibAutoColor(int a_iAmount, int a_iThreshold) {
  pthread_mutex_lock(&s_mutex);
  s_iAutoColorAmount = a_iAmount;
  s_iAutoColorThreshold = a_iThreshold;
  pthread_mutex_unlock(&s_mutex);
}
