// The LogCollector entry: the cross-process log collector and the query of
// the programs that hold the product's files.  It holds the platform
// services by itself, outside the other entries' count.  Its calls run one
// at a time, each thread with its own copy of its reply.
#include <cstring>
#include <mutex>
#include <string>

#include "drv/driverentry.h"
#include "drv/driverentry_shared.h"
#include "drv/drv_checkfilesreply.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_coslogcollector.h"
#include "os/os_cosmem.h"
#include "os/os_cosxmltask.h"
#include "os/os_servicesturn.h"

namespace {

std::mutex s_mutexLogCollector;
thread_local std::string t_szReplyLogCollector;
COsLogCollector* s_poslogcollector = nullptr;
std::string s_reply;

const char* const kProductFiles[] = {"/opt/velmora", "/usr/local/lib/twain/velmora", "/usr/local/lib/libopenusb.so",
                                     "/usr/local/lib/libtwaindsm.so", nullptr};

// The programs that hold the product's files, one <inuse> each, all of
// them whatever their number.
const char* CheckFiles() {
  OsFileAndProcess* list = nullptr;
  const EOSSTS sts = COsFile::FilesInUse(const_cast<const char**>(kProductFiles), &list, true);
  if (sts != OS_STS_SUCCESS || !list) {
    OsMemFree(list);
    return COsXmlTask::ReportStatusSuccess();
  }
  s_reply = DrvCheckFilesReply(list);
  OsMemFree(list);
  return s_reply.c_str();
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
