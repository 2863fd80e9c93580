// Start and stop of the platform services for a host process, and the
// services arguments that this process hands on to its children.
#include "os/os_services.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <mutex>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosfile.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb.h"
#include "os/os_cosxml.h"
#include "os/os_servicesplatform.h"
#include "os/os_servicesturn.h"

static const char s_szDefaultOsXml[] =
    "<arguments>"
    "<uniquename>driver</uniquename>"
    "<entity>utility</entity>"
    "<loglevel>0</loglevel>"
    "<version><major>9</major><minor>0</minor><patch>0</patch><build>0</build>"
    "<year>2019</year><month>5</month><day>2</day></version>"
    "</arguments>";

const char* g_szOsXml = s_szDefaultOsXml;

namespace {

const unsigned long kArgumentsSize = sizeof s_szOsServicesArguments;

// The start, the stop and the interface open: one call at a time.
std::mutex s_mutexServices;
// The arguments text and what it was made from: every road that reads or
// writes them, taken after the services' turn where both are held, and by
// nothing that waits for a thread while it holds it.
std::mutex s_mutexArguments;

void SetArgumentsHeld(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel,
                      const char* a_szArguments, const char* a_szRootPath, bool a_blFromInterfaceOpen,
                      bool a_blForceSetAccess);

// What a refusal shows of a name longer than its field.
const char kTooLong[] = "(longer than its field)";

// A name that is not one safe path component is refused with one line: in
// the log when it is up, else on standard error, as the log's own troubles
// go before there is one.
void RefuseName(const char* a_szElement, const char* a_szName) {
  const std::string shown = OsFileLogName(a_szName);
  if (g_poslog) {
    OSLOG(OS_LOG_ERROR, "%s refused...<%s>", a_szElement, shown.c_str());
    return;
  }
  fprintf(stderr, "OsServices: %s refused...<%s>\n", a_szElement, shown.c_str());
  fflush(stderr);
}

// What the services description says about this process.
struct Description {
  EOSCFGENTITY entity = OS_CFG_ENTITY_NONE;
  char logFile[512] = "";
  int level = 0;
  char filter[512] = "";
  EOSMEMMETHOD memoryMethod = OS_MEM_METHOD_GLOBALALLOC;
  bool forceSetAccess = false;
  OsCfgVersion version = {};
  bool blNameTooLong = false;  // the unique name does not fit its field
};

EOSCFGENTITY ParseEntity(const char* a_szText) {
  static const struct { const char* name; EOSCFGENTITY entity; } kEntities[] = {
      {"application", OS_CFG_ENTITY_APPLICATION}, {"driver", OS_CFG_ENTITY_DRIVER},
      {"utility", OS_CFG_ENTITY_UTILITY},         {"apputility", OS_CFG_ENTITY_APPUTILITY},
      {"dll", OS_CFG_ENTITY_DLL}};
  for (const auto& e : kEntities)
    if (strcmp(a_szText, e.name) == 0) return e.entity;
  COsLog::Assert();
  return OS_CFG_ENTITY_NONE;
}

void ReadVersionField(const char* a_szBlock, const char* a_szName, const char* a_szFormat, char* a_szOut) {
  char text[512];
  OsServicesReadElement(a_szBlock, a_szName, text, sizeof text);
  if (text[0]) snprintf(a_szOut, 16, a_szFormat, atoi(text));
}

void ReadVersion(const char* a_szXml, OsCfgVersion* a_pversion) {
  char block[512];
  OsServicesReadElement(a_szXml, "version", block, sizeof block);
  if (!block[0]) {
    for (char* field : {a_pversion->szMajor, a_pversion->szMinor, a_pversion->szPatch, a_pversion->szBuild,
                        a_pversion->szDay, a_pversion->szMonth})
      strcpy(field, "00");
    strcpy(a_pversion->szYear, "0000");
    return;
  }
  ReadVersionField(block, "major", "%02d", a_pversion->szMajor);
  ReadVersionField(block, "minor", "%02d", a_pversion->szMinor);
  ReadVersionField(block, "patch", "%02d", a_pversion->szPatch);
  ReadVersionField(block, "build", "%02d", a_pversion->szBuild);
  ReadVersionField(block, "day", "%02d", a_pversion->szDay);
  ReadVersionField(block, "month", "%02d", a_pversion->szMonth);
  ReadVersionField(block, "year", "%04d", a_pversion->szYear);
}

}  // namespace

// A unique name "*..." becomes the module's own file name: lower case, cut
// at "wia.dll" (not at its start) and at the first ".".
void OsServicesUniqueNameFromModule(const char* a_szModule, char* a_szOut, unsigned long a_u32Size) {
  const char* slash = strrchr(a_szModule, '/');
  char name[512];
  COsString::SStrCpy(name, sizeof name, slash ? slash + 1 : a_szModule);
  for (char* p = name; *p; ++p) *p = (char)tolower((unsigned char)*p);
  char* wia = strstr(name, "wia.dll");
  if (wia && wia != name) *wia = 0;
  if (char* dot = strchr(name, '.')) *dot = 0;
  COsString::SStrCpy(a_szOut, a_u32Size, name);
}

namespace {

Description ReadDescription() {
  Description d;
  const char* xml = g_szOsXml;
  char text[512];
  // A unique name longer than its field is refused by the start, as one
  // that is no folder name is.
  d.blNameTooLong = !OsServicesReadName(xml, "uniquename", text, sizeof s_szUniqueName);
  if (text[0]) COsString::SStrCpy(s_szUniqueName, sizeof s_szUniqueName, text);
  OsServicesReadElement(xml, "entity", text, sizeof text);
  d.entity = ParseEntity(text);
  if (s_szUniqueName[0] == '*') {
    char module[512];
    COsCfg::GetModuleName((const void*)&OsServicesStart, module, sizeof module);
    OsServicesUniqueNameFromModule(module, s_szUniqueName, sizeof s_szUniqueName);
  }
  OsServicesReadCleanElement(xml, "logfile", d.logFile, sizeof d.logFile);
  OsServicesReadElement(xml, "loglevel", text, sizeof text);
  d.level |= atoi(text);
  OsServicesReadCleanElement(xml, "logfilter", d.filter, sizeof d.filter);
  OsServicesReadElement(xml, "memorymethod", text, sizeof text);
  if (strcmp(text, "OS_MEM_METHOD_MALLOC") == 0) {
    d.memoryMethod = OS_MEM_METHOD_MALLOC;
  } else if (text[0] && strcmp(text, "OS_MEM_METHOD_GLOBALALLOC") != 0) {
    COsLog::Assert();
  }
  OsServicesReadElement(xml, "forcesetaccess", text, sizeof text);
  d.forceSetAccess = strcmp(text, "true") == 0;
  ReadVersion(xml, &d.version);
  return d;
}

bool IsNoPath(const char* a_szPath) {
  return !a_szPath[0] || strcmp(a_szPath, "0") == 0 || strcasecmp(a_szPath, "NULL") == 0;
}

// A utility process takes its log place from the arguments it inherited, or
// composes its own from the layout's log root.  False when the layout cannot
// be worked out: then nothing is created.
bool PrepareUtilityLog(Description* a_pd, char* a_szProgramPath, unsigned long a_u32ProgramSize) {
  if (a_pd->entity == OS_CFG_ENTITY_APPUTILITY || !s_szOsServicesArguments[0])
    COsCfg::OsCfgServicesArgumentsGet(nullptr, 0);
  if (!s_szOsServicesArguments[0]) s_blTopMostInvocation = true;

  char logRoot[512] = "", model[64] = "";
  if (OsServicesQueryLayout("rozu", false, logRoot, sizeof logRoot, model, sizeof model, nullptr, 0, nullptr, 0) !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SetDirectories failed...");
    COsLog::Assert();
    return false;
  }
  if (!s_szOsServicesArguments[0]) {
    char logPath[512];
    COsString::SStrCpy(logPath, sizeof logPath, logRoot);
    COsFile::PathAppend(logPath, sizeof logPath, model);
    COsFile::PathAppend(logPath, sizeof logPath, "rozu");
    COsFile::PathAppend(logPath, sizeof logPath, "log");
    SetArgumentsHeld(logPath, model, "0", nullptr, nullptr, false, false);
    COsCfg::OsCfgServicesArgumentsSetAndLock(true);
    COsCfg::OsCfgServicesArgumentsSetAndLock(false);
  }
  char logModel[64];
  OsServicesReadCleanElement(s_szOsServicesArguments, "logmodel", logModel, sizeof logModel);
  char* logFile = a_pd->logFile;
  OsServicesReadElement(s_szOsServicesArguments, "logpath", logFile, sizeof a_pd->logFile);
  if (IsNoPath(logFile)) {
    logFile[0] = 0;
  } else {
    COsFile::PathAppend(logFile, sizeof a_pd->logFile, s_szUniqueName);
    COsFile::Create(logFile);
    COsFile::PathAppend(logFile, sizeof a_pd->logFile, s_szUniqueName);
    const char* modelName = model[0] ? model : logModel;
    if (modelName[0]) {
      COsString::SStrCat(logFile, sizeof a_pd->logFile, "_");
      COsString::SStrCat(logFile, sizeof a_pd->logFile, modelName);
    }
    COsString::SStrCat(logFile, sizeof a_pd->logFile, ".log");
  }
  if (a_pd->level == 0) {
    const char* level = strstr(s_szOsServicesArguments, "<loglevel>");
    if (level) a_pd->level = atoi(level + strlen("<loglevel>"));
  }
  OsServicesReadElement(s_szOsServicesArguments, "rootpath", s_szWriteableRootPath, sizeof s_szWriteableRootPath);
  if (strcmp(s_szWriteableRootPath, "(null)") == 0) s_szWriteableRootPath[0] = 0;
  OsServicesReadElement(s_szOsServicesArguments, "app", a_szProgramPath, a_u32ProgramSize);
  return true;
}

// Recomposes the arguments from the loaded configuration, by entity.
void RecomposeArguments(EOSCFGENTITY a_eEntity) {
  char logDir[512], debug[64], modelReal[512], root[512];
  COsString::SStrCpy(logDir, sizeof logDir, OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LOGDIRECTORY));
  COsString::SStrCpy(debug, sizeof debug, OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_DEBUG));
  COsString::SStrCpy(modelReal, sizeof modelReal, OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_MODELDIRECTORYREAL));
  COsString::SStrCpy(root, sizeof root, OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_ROOTPATH));
  switch (a_eEntity) {
    case OS_CFG_ENTITY_APPLICATION:
    case OS_CFG_ENTITY_DLL:
      SetArgumentsHeld(logDir, "", debug, nullptr, root, false, false);
      break;
    case OS_CFG_ENTITY_DRIVER:
      SetArgumentsHeld(logDir, modelReal, debug, nullptr, root, false, false);
      break;
    case OS_CFG_ENTITY_UTILITY:
    case OS_CFG_ENTITY_APPUTILITY:
      if (s_blNonOsWithoutConstIni) {
        OsServicesReadElement(s_szOsServicesArguments, "callersuniquename", s_szUniqueName, sizeof s_szUniqueName);
        char* slash = strrchr(logDir, '/');
        if (slash && slash - logDir >= 1 && slash - logDir <= 511) *slash = 0;
        SetArgumentsHeld(logDir, modelReal, debug, nullptr, root, true, false);
      }
      break;
    default:
      COsLog::Assert();
  }
}

void RaiseCoreLimit() {
  struct rlimit unlimited = {RLIM_INFINITY, RLIM_INFINITY};
  setrlimit(RLIMIT_CORE, &unlimited);
}

void RemoveArgumentVariables() {
  if (!g_poscfg) return;
  // The list is a copy: removing variables does not change it.
  const OsCfgEnv* env = g_poscfg->GetEnvList();
  for (const OsCfgEnv* p = env; p && p->szName; ++p)
    if (strncasecmp(p->szName, "VSQ_OSSERVICESARGUMENTS", 23) == 0) COsCfg::SetEnv(p->szName, nullptr);
}

}  // namespace

OsServicesTurn::OsServicesTurn() { s_mutexServices.lock(); }

OsServicesTurn::~OsServicesTurn() { s_mutexServices.unlock(); }

// A host's start beside the library's own use of the services joins them:
// a second start would replace the objects its calls use.
OS_EXTERN_C void OsServicesStart(const char* a_szArguments) {
  OsServicesTurn turn;
  if (OsServicesLibraryUsesInTurn()) {
    OsServicesHostHoldsInTurn(true);
    OSLOGDBG(OS_LOG_INFO, "OsServicesStart: the services run already, joined...");
    return;
  }
  OsServicesStartInTurn(a_szArguments);
  OsServicesHostHoldsInTurn(OsServicesRunningInTurn());
}

void OsServicesStartInTurn(const char* a_szArguments) {
  // The start waits for no thread: the arguments stay its own throughout.
  std::lock_guard<std::mutex> arguments(s_mutexArguments);
  s_szUniqueName[0] = 0;
  tzset();
  OsSocketOsServicesStart();

  int startLevel = COsCfg::GetEnvLong("VSQ_DEBUG", 0);
  if (startLevel & 0x1000) RaiseCoreLimit();

  Description d = ReadDescription();
  // The unique name becomes folder and file names of the log and of the
  // configuration: one that is not a single safe component would put them
  // anywhere.  The start is refused before anything is made, as when the
  // layout cannot be worked out; with no log yet, the refusal goes to
  // standard error as the log's own troubles do.
  if (d.blNameTooLong || (s_szUniqueName[0] && !OsServicesIsSafeComponent(s_szUniqueName))) {
    RefuseName("uniquename", d.blNameTooLong ? kTooLong : s_szUniqueName);
    COsLog::Assert();
    s_szUniqueName[0] = 0;
    return;
  }
  d.level |= startLevel;
  char programPath[512] = "";

  switch (d.entity) {
    case OS_CFG_ENTITY_APPLICATION:
    case OS_CFG_ENTITY_DRIVER:
    case OS_CFG_ENTITY_DLL:
      s_szOsServicesArguments[0] = 0;
      s_blTopMostInvocation = true;
      break;
    case OS_CFG_ENTITY_UTILITY:
    case OS_CFG_ENTITY_APPUTILITY:
      if (!PrepareUtilityLog(&d, programPath, sizeof programPath)) return;
      break;
    default:
      COsLog::Assert();
  }

  COsCfg::CreateSecurityAttributes();
  g_posstring = OsMemNew(COsString);
  g_poslog = new (std::nothrow) COsLog(s_szUniqueName, d.logFile[0] ? d.logFile : nullptr, d.level,
                                       d.filter[0] ? d.filter : nullptr);
  OsMemNew(COsMem, d.memoryMethod, 1);
  OsMemNew(COsCfg, s_szUniqueName, d.entity, a_szArguments, &d.version, d.forceSetAccess, programPath);
  OsMemNew(COsLocale);

  if (g_poscfg && strcmp(OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_DEBUG), "0") == 0 && d.level != 0)
    g_poscfg->Set(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_DEBUG, "1");

  if (g_poslog && g_poslog->GetDebugLevel()) {
    if (g_poscfg) g_poscfg->Dump(nullptr);
    OSLOG(OS_LOG_INFO, "VSQ_OSSERVICESARGUMENTS before...<%s>", s_szOsServicesArguments);
  }
  RecomposeArguments(d.entity);
  OSLOGDBG(OS_LOG_INFO, "VSQ_OSSERVICESARGUMENTS after...<%s>", s_szOsServicesArguments);

  const char* affinityText = OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_FORCETHREADAFFINITY);
  long affinity = strtol(affinityText, COsCfg::GetThrowAwayPointer(), 0);
  if (affinity) {
    OSLOGDBG(OS_LOG_INFO, "ForceThreadAffinity set to %d...", (int)affinity);
    COsThread::AffinitySetMaskCurrentThread(affinity);
  }
  if (g_posmem) g_posmem->GlobalStart();
}

// A host's stop beside the library's own use of the services lets go of
// the host's hold alone: the services stop when the last hold or call of
// the library lets go.
OS_EXTERN_C void OsServicesStop() {
  OsServicesTurn turn;
  OsServicesHostHoldsInTurn(false);
  if (OsServicesLibraryUsesInTurn()) {
    OSLOG(OS_LOG_PROGRAM, "OsServicesStop: the library's entries still use the services, they stop after them...");
    return;
  }
  OsServicesStopInTurn();
}

void OsServicesStopInTurn() {
  OSLOGDBG(OS_LOG_INFO, "Removing defunct processes...");
  int status;
  waitpid(-1, &status, WNOHANG);
  errno = 0;

  if (g_posmem) g_posmem->GlobalStop();

  char logDirectory[512] = "";
  if (g_poscfg) {
    COsString::SStrCpy(logDirectory, sizeof logDirectory, OsCfgText(OS_CFG_SECTION_IDENTITY, OS_CFG_TAG_LOGDIRECTORY));
    RemoveArgumentVariables();
    g_poscfg->StopManageLogDirectories();
  }
  // Taken once the threads the stop waits for have ended.
  std::lock_guard<std::mutex> arguments(s_mutexArguments);

  COsFile::CleanStatic();
  OsSocketCleanupStatic();
  OsThreadCleanupStatic();
  OsUsbCleanupStatic();

  OsMemDelete(g_poslocale);
  OsMemDelete(g_poscfg);
  OsMemDelete(g_posmem);

  if (g_poslog) {
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)g_poslog);
    OSLOGDBG(OS_LOG_INFO, "mem>>> stack:%llu", g_poslog->GetStackUsage());
    g_poslog->LogMemoryUsage();
    OSLOGDBG(OS_LOG_TASK, "### OsServicesStop...");
    COsLog* log = g_poslog;
    g_poslog = nullptr;
    delete log;
  }
  delete g_posstring;
  g_posstring = nullptr;
  COsFile::Shutdown();

  // Only an empty folder goes: the delete is not recursive.
  if (logDirectory[0] && s_blTopMostInvocation) COsFile::Delete(logDirectory, OS_FILETYPE_DIRECTORY, 0, false);
  COsCfg::OsCfgServicesArgumentsClear();

  COsCfg::DestroySecurityAttributes();
  s_blTopMostInvocation = false;
  s_szUniqueName[0] = 0;
  memset(s_szOsServicesArguments, 0, sizeof s_szOsServicesArguments);
  OsServicesClearCaches();
}

namespace {

// The caller's log folder under the log root (company, model, caller) and
// this run's log path in it; false when either does not fit.
bool CallerLogPath(const char* a_szLogRoot, const char* a_szCompany, const char* a_szModel,
                          const char* a_szCaller, const char* a_szTime, char* a_szFolder, char* a_szLogPath,
                          unsigned long a_u32Size) {
  char work[512];
  COsString::SStrCpy(a_szFolder, a_u32Size, a_szLogRoot);
  if (!strstr(a_szLogRoot, a_szCompany)) {
    if (!OsFilePathJoin(work, sizeof work, a_szFolder, a_szCompany)) return false;
    COsString::SStrCpy(a_szFolder, a_u32Size, work);
  }
  for (const char* component : {a_szModel, a_szCaller}) {
    if (!OsFilePathJoin(work, sizeof work, a_szFolder, component)) return false;
    COsString::SStrCpy(a_szFolder, a_u32Size, work);
  }
  return COsString::SStrPrintf(a_szLogPath, a_u32Size, "%s/log.%s", a_szFolder, a_szTime) >= 0;
}

}  // namespace

// Meant before the start: beside the library's own use of the services it
// would rewrite the arguments and the environment they read.
OS_EXTERN_C void OsServicesProcessInterfaceOpen(const char* a_szTask, bool a_blClear) {
  OsServicesTurn turn;
  if (OsServicesLibraryUsesInTurn()) {
    OSLOG(OS_LOG_PROGRAM, "OsServicesProcessInterfaceOpen: the library's entries use the services, nothing changed...");
    return;
  }
  OsServicesProcessInterfaceOpenInTurn(a_szTask, a_blClear);
}

void OsServicesProcessInterfaceOpenInTurn(const char* a_szTask, bool a_blClear) {
  std::lock_guard<std::mutex> arguments(s_mutexArguments);
  if (!a_szTask || !strstr(a_szTask, "<interfaceopen>")) {
    COsLog::Assert();
    return;
  }
  char disabled[16];
  COsCfg::GetEnv("VSQ_OSSERVICESARGUMENTSDISABLED", nullptr, sizeof disabled, disabled);
  if (disabled[0] == '1' || a_blClear) COsCfg::OsCfgServicesArgumentsRemoveAll();

  memset(s_szOsServicesArguments, 0, sizeof s_szOsServicesArguments);
  if (COsCfg::GetEnv("VSQ_OSSERVICESARGUMENTS", nullptr, kArgumentsSize, s_szOsServicesArguments) != OS_STS_SUCCESS ||
      !strstr(s_szOsServicesArguments, "<arguments>") || !strstr(s_szOsServicesArguments, "</arguments>"))
    memset(s_szOsServicesArguments, 0, sizeof s_szOsServicesArguments);

  if (s_szOsServicesArguments[0]) {
    char inherit[64];
    OsServicesReadElement(a_szTask, "inherit", inherit, sizeof inherit);
    if (!inherit[0] || strcasecmp(inherit, "false") != 0) return;
    COsCfg::OsCfgServicesArgumentsClear();
  }

  char caller[OS_SERVICES_NAME_SIZE];
  const bool whole = OsServicesReadName(a_szTask, "callername", caller, sizeof caller);
  if (whole && !caller[0]) COsString::SStrCpy(caller, sizeof caller, "rozu");
  // The caller's name becomes a folder: only one safe path component is taken.
  if (!whole || !OsServicesIsSafeComponent(caller)) {
    RefuseName("callername", whole ? caller : kTooLong);
    COsString::SStrCpy(caller, sizeof caller, "rozu");
  }
  COsString::SStrCpy(s_szUniqueName, sizeof s_szUniqueName, caller);

  char text[64];
  int level;
  OsServicesReadElement(a_szTask, "logging", text, sizeof text);
  char levelText[64];
  OsServicesReadElement(a_szTask, "logginglevel", levelText, sizeof levelText);
  if (strcmp(text, "off") == 0)
    level = 0;
  else if (strcmp(text, "on") == 0)
    level = levelText[0] ? atoi(levelText) : 1;
  else
    level = levelText[0] ? atoi(levelText) : 0;
  OsServicesReadElement(a_szTask, "forcesetaccess", text, sizeof text);
  bool forceSetAccess = strcmp(text, "true") == 0;

  char logRoot[512] = "", model[512] = "", company[64] = "", rootPath[512] = "";
  if (OsServicesQueryLayout(caller, true, logRoot, sizeof logRoot, model, sizeof model, company, sizeof company,
                            rootPath, sizeof rootPath) != OS_STS_SUCCESS) {
    COsLog::Assert();
    return;
  }
  if (strcasecmp(company, "velmora") == 0) COsString::SStrCpy(company, sizeof company, "velmora");

  char timeText[64];
  OsTimeRecord now;
  unsigned long extra = 0;
  COsTime::GetSystemTime(&now, &extra);
  COsTime::GetStringTimeEx(&now, extra, timeText, (int)sizeof timeText);

  // A log path that does not fit is refused: a cut one would be published
  // to every child as if it were whole.
  char folder[512], logPath[512];
  if (!CallerLogPath(logRoot, company, model, caller, timeText, folder, logPath, sizeof logPath)) {
    OSLOG(OS_LOG_ERROR, "interfaceopen: the log path does not fit...<%s>", logRoot);
    return;
  }
  COsFile::Create(folder);

  char constIni[600];
  snprintf(constIni, sizeof constIni, "%s/const.ini", folder);
  // The folder is named by the host's caller name: a FIFO or a folder
  // standing at const.ini counts as no file, and is never waited on.
  int fd = OsFileOpenRegular(constIni, O_RDONLY, 0);
  if (fd < 0 && (errno == ENXIO || errno == EISDIR)) OSLOG(OS_LOG_ERROR, "const.ini refused...<%s>", constIni);
  s_blNonOsWithoutConstIni = fd < 0;
  if (fd >= 0) {
    char head[128] = "";
    ssize_t n;
    do {
      n = read(fd, head, 127);
    } while (n < 0 && errno == EINTR);
    close(fd);
    head[n > 0 ? n : 0] = 0;
    for (char* p = head; *p; ++p) *p = (char)tolower((unsigned char)*p);
    const char* debug = strstr(head, "debug=");
    if (debug) {
      int fromIni = atoi(debug + 6);
      if (fromIni) level = fromIni;
    }
  }
  char levelOut[16];
  snprintf(levelOut, sizeof levelOut, "%d", level);
  SetArgumentsHeld(logPath, model, levelOut, nullptr, rootPath, true, forceSetAccess);
  COsCfg::OsCfgServicesArgumentsSetAndLock(true);
  COsCfg::OsCfgServicesArgumentsSetAndLock(false);
  s_blTopMostInvocation = true;
}

OS_EXTERN_C void OsServicesSetArguments(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel,
                                        const char* a_szArguments, const char* a_szRootPath,
                                        bool a_blFromInterfaceOpen, bool a_blForceSetAccess) {
  std::lock_guard<std::mutex> arguments(s_mutexArguments);
  SetArgumentsHeld(a_szLogPath, a_szModel, a_szLevel, a_szArguments, a_szRootPath, a_blFromInterfaceOpen,
                   a_blForceSetAccess);
}

namespace {

void SetArgumentsHeld(const char* a_szLogPath, const char* a_szModel, const char* a_szLevel,
                      const char* a_szArguments, const char* a_szRootPath, bool a_blFromInterfaceOpen,
                      bool a_blForceSetAccess) {
  if (g_szOsXml && strstr(g_szOsXml, "<inherit>false</inherit>")) return;
  if (a_szArguments) {
    OsServicesAdoptArguments(a_szArguments, a_szLogPath != nullptr, a_szModel != nullptr, a_szLevel != nullptr);
    return;
  }
  OsServicesUpdateRunning(a_szLogPath, a_szModel, a_szLevel);
  OsServicesComposeArguments(a_szLogPath, a_szModel, a_szLevel, a_szRootPath, a_blFromInterfaceOpen,
                             a_blForceSetAccess);
}

}  // namespace
