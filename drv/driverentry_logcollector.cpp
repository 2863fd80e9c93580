// The LogCollector entry: the cross-process log collector and the query of
// the programs that hold the product's files.  It holds the platform
// services by itself, outside the other entries' count.  Its calls run one
// at a time, each thread with its own copy of its reply.
#include <cstring>
#include <mutex>
#include <string>

#include "drv/driverentry.h"
#include "drv/driverentry_shared.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_coslogcollector.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml_cdata.h"
#include "os/os_cosxmltask.h"
#include "os/os_servicesturn.h"

namespace {

const unsigned long kCheckFilesSize = 65536;

std::mutex s_mutexLogCollector;
thread_local std::string t_szReplyLogCollector;
COsLogCollector* s_poslogcollector = nullptr;
char s_szReply[kCheckFilesSize];

const char* const kProductFiles[] = {"/opt/velmora", "/usr/local/lib/twain/velmora", "/usr/local/lib/libopenusb.so",
                                     "/usr/local/lib/libtwaindsm.so", nullptr};

// Appends a text as a CDATA section, any "]]>" in it split; false when
// the reply has no room left.
bool CatCdata(char* a_szReply, unsigned long a_u32Size, const char* a_szText) {
  bool fits = true;
  OsXmlCdataPieces(a_szText, [&](const char* a_szPiece, size_t a_length) {
    if (fits) fits = COsString::SStrCatf(a_szReply, a_u32Size, "%.*s", (int)a_length, a_szPiece) >= 0;
  });
  return fits;
}

bool CatInUse(char* a_szReply, unsigned long a_u32Size, const OsFileAndProcess& a_entry) {
  return COsString::SStrCatf(a_szReply, a_u32Size, "\t<inuse>\n\t\t<program>") >= 0 &&
         CatCdata(a_szReply, a_u32Size, a_entry.szCommand) &&
         COsString::SStrCatf(a_szReply, a_u32Size, "</program>\n\t\t<pid>%llu</pid>\n\t\t<service>%s</service>\n\t\t<displayname>",
                             a_entry.u64Pid, a_entry.u64Service ? "true" : "false") >= 0 &&
         CatCdata(a_szReply, a_u32Size, a_entry.szDisplay) &&
         COsString::SStrCatf(a_szReply, a_u32Size, "</displayname>\n\t</inuse>\n") >= 0;
}

// The programs that hold the product's files, one <inuse> each.  A list
// that does not fit the reply is answered fail rather than cut.
const char* CheckFiles() {
  OsFileAndProcess* list = nullptr;
  const EOSSTS sts = COsFile::FilesInUse(const_cast<const char**>(kProductFiles), &list, true);
  if (sts != OS_STS_SUCCESS || !list) {
    OsMemFree(list);
    return COsXmlTask::ReportStatusSuccess();
  }
  memset(s_szReply, 0, sizeof s_szReply);
  bool fits = COsString::SStrCatf(s_szReply, sizeof s_szReply,
                                  "<task bytes='00000000000000000000' id='00000000000000000000' "
                                  "reply='00000000000000000000'>\n\t<reportstatus>\n\t\t<status>success</status>\n\t"
                                  "</reportstatus>\n") >= 0;
  for (const OsFileAndProcess* entry = list; fits && entry->u64Pid != 0; ++entry)
    fits = CatInUse(s_szReply, sizeof s_szReply, *entry);
  fits = fits && COsString::SStrCatf(s_szReply, sizeof s_szReply, "</task>") >= 0;
  OsMemFree(list);
  if (!fits) {
    OSLOG(OS_LOG_ERROR, "checkfiles reply does not fit...");
    return COsXmlTask::ReportStatusFail();
  }
  return s_szReply;
}

void StopCollector() { OsMemDelete(s_poslogcollector); }

// The collector's commands, in the order they are tested.
enum ECollectorCommand { kOpen, kCheckFiles, kLogBegin, kLogEnd, kClose, kCollectorCommands };
const char* const kCollectorCommandNames[kCollectorCommands] = {"interfaceopen", "checkfiles", "logbegin", "logend",
                                                                "interfaceclose"};

// The first command in test order that the task names; kCollectorCommands
// when none.
// The services may not run yet: the task is scanned, not parsed.
int CollectorCommand(const char* a_szTask) {
  bool named[kCollectorCommands] = {};
  if (CDrvTaskCommands::ScanNames(
          a_szTask,
          [](const char* a_szName, size_t a_u32Length, void* a_pvNamed) {
            for (int i = 0; i < kCollectorCommands; ++i)
              if (strncmp(a_szName, kCollectorCommandNames[i], a_u32Length) == 0 &&
                  !kCollectorCommandNames[i][a_u32Length])
                static_cast<bool*>(a_pvNamed)[i] = true;
          },
          named) != OS_STS_SUCCESS)
    return kCollectorCommands;
  int command = 0;
  while (command < kCollectorCommands && !named[command]) ++command;
  return command;
}

const char* BeginCollecting() {
  if (s_poslogcollector) return COsXmlTask::ReportStatusSuccess();
  s_poslogcollector = OsMemNew(COsLogCollector, nullptr);
  if (!s_poslogcollector) return COsXmlTask::ReportStatusFail();
  // A collector that does not listen is no collector: the host hears so.
  if (!s_poslogcollector->Start()) {
    OsMemDelete(s_poslogcollector);
    return COsXmlTask::ReportStatusFail();
  }
  return COsXmlTask::ReportStatusSuccess();
}

const char* LogCollectorOneAtATime(const char* a_szTask) {
  switch (CollectorCommand(a_szTask)) {
    case kOpen:
      DrvCollectorServicesHold();
      return COsXmlTask::ReportStatusSuccess();
    case kCheckFiles:
      return CheckFiles();
    case kLogBegin:
      return BeginCollecting();
    case kLogEnd:
      StopCollector();
      return COsXmlTask::ReportStatusSuccess();
    case kClose:
      StopCollector();
      DrvCollectorServicesRelease();
      return COsXmlTask::ReportStatusSuccess();
    default:
      return COsXmlTask::ReportStatusFail();
  }
}

}  // namespace

OS_EXTERN_C const char* LogCollector(const char* a_szTask) {
  // In progress on the services until the return: its close's release
  // stops them after the calls still in progress.
  const OsServicesCall call;
  if (!a_szTask) return COsXmlTask::ReportStatusFail();
  std::lock_guard<std::mutex> turn(s_mutexLogCollector);
  return DrvThreadReply(&t_szReplyLogCollector, LogCollectorOneAtATime(a_szTask));
}
