// The reply of an interface that opened.
#include "drv/drv_interfacereply.h"

#include <strings.h>

#include "db/db_cdatabase.h"
#include "drv/driverentry.h"
#include "drv/drv_configtext.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

namespace {

const char kGlobalPrefix[] = "Global\\";
const unsigned long kEventNameSize = 64;

}  // namespace

void DrvHostEventName(const char* a_szEventName, bool a_blRozu, char* a_szName, unsigned long a_u32Size) {
  const char* name = a_szEventName ? a_szEventName : "";
  const bool prefix = a_blRozu && strncasecmp(name, kGlobalPrefix, sizeof kGlobalPrefix - 1) != 0;
  if (COsString::SStrPrintf(a_szName, a_u32Size, "%s%s", prefix ? kGlobalPrefix : "", name) < 0) a_szName[0] = 0;
}

void DrvWriteInterfaceReply(CDatabase* a_pdatabase, const char* a_szEventName, const char* a_szProfiles,
                            char* a_szDirectory, unsigned long a_u32Size) {
  char eventName[kEventNameSize];
  DrvHostEventName(a_szEventName, g_blIsROZU, eventName, sizeof eventName);

  // No folder is made at the root for want of a profile directory.
  if (!a_szProfiles || !a_szProfiles[0] ||
      !OsFilePathJoin(a_szDirectory, a_u32Size, a_szProfiles, DrvConfigText(a_pdatabase, "callername")))
    a_szDirectory[0] = 0;
  // Never a folder that does not exist: one that could not be made is
  // named no more than a missing profile directory is.
  if (a_szDirectory[0] && !COsFile::Exists(a_szDirectory)) {
    COsFile::Create(a_szDirectory);
    if (!COsFile::Exists(a_szDirectory)) {
      OSLOG(OS_LOG_ERROR, "profile folder cannot be made...<%s>", a_szDirectory);
      a_szDirectory[0] = 0;
    }
  }

  COsXmlTask* task = a_pdatabase->GetXmlTask();
  task->StartTask(a_pdatabase->GetTaskId(), a_pdatabase->GetReplyId(), "success");
  task->StartCommand("reporteventname", 1);
  task->AddArgument("eventname", eventName);
  task->FinalizeCommand("reporteventname");
  task->StartCommand("reportinterface", 1);
  task->AddArgument("profiledirectory", a_szDirectory);
  task->FinalizeCommand("reportinterface");
  task->FinalizeTask();
}
