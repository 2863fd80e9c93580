// The interface open of a scanner named by a static address: the model's
// device library is loaded by the driver itself, asked once for the devices
// at that address and unloaded; the reply is that device list, and the
// device interface stays closed.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "drv/drv_cdrvprocesscommandsbody.h"
#include "drv/drv_configtext.h"
#include "drv/drv_installpath.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmlrelay.h"
#include "os/os_cosxmltask.h"

namespace {

typedef const char* (*ScannerEntryFunction)(const char*);

const unsigned long kTaskSize = 4096;

const char kOpenTask[] =
    "<task bytes='00000000000000000256' id='00000000000000000001' reply='00000000000000000000'>\n"
    "\t<interfaceopen>\n"
    "\t\t<callername>%s</callername>\n"
    "\t\t<staticip>\n"
    "\t\t\t<ipdns><![CDATA[%s]]></ipdns>\n"
    "\t\t\t<lockportout>%s</lockportout>\n"
    "\t\t\t<lockportin>%s</lockportin>\n"
    "\t\t</staticip>\n"
    "\t</interfaceopen>\n"
    "</task>";
const char kCloseTask[] =
    "<task bytes='00000000000000000256' id='00000000000000000001' reply='00000000000000000000'>\n"
    "\t<interfaceclose>\n"
    "\t</interfaceclose>\n"
    "</task>";

// The model's device library: the installation's folder, the model's
// folder, "lib", "device" and the platform's library suffix.
bool DeviceLibraryPath(char* a_szPath, unsigned long a_u32Size) {
  if (!g_poscfg) return false;
  COsFile::PathSet(a_szPath, a_u32Size, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
  for (const char* component : {g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL), "lib", "device"})
    COsFile::PathAppend(a_szPath, a_u32Size, component);
  COsFile::PathAppendDll(a_szPath, a_u32Size);
  return DrvIsInstallationPath(a_szPath);
}

// The elements of the reply's device list, read whole: the list is the
// library's text and is never cut.  A library that answers nothing, or no
// list, names no device; an answer that cannot be read is answered as a
// failure.
bool ReadDeviceList(const char* a_szReply, COsXmlRelay* a_prelay) {
  if (!a_szReply) return true;
  COsXml reply;
  if (reply.DocumentLoad(a_szReply) != OS_STS_SUCCESS || reply.NodeRewind() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "static address reply does not parse...");
    return false;
  }
  for (EOSSTS more = reply.NodeChild(); more == OS_STS_SUCCESS; more = reply.NodeSibling()) {
    char name[32] = "";
    if (reply.NodeGetName(name, sizeof name) == OS_STS_SUCCESS && strcmp(name, "reportdevicelist") == 0)
      return a_prelay->ReadChildren(&reply);
  }
  return true;
}

}  // namespace

void CDrvProcessCommands::OpenStaticAddress() {
  CDatabase* database = m_pbody->pdatabase;
  const char* fail = m_pbody->pdev ? m_pbody->pdev->GetLexiconStatus(DEV_STS_FAIL) : nullptr;
  if (!fail) fail = "fail";
  COsFile* library = OsMemNew(COsFile);
  if (!library) {
    ReplyStatus(fail);
    return;
  }
  char path[OS_PATH_SIZE];
  ScannerEntryFunction entry = nullptr;
  if (!DeviceLibraryPath(path, sizeof path)) {
    OSLOG(OS_LOG_ERROR, "device library path refused...<%s>", path);
  } else if (library->SharedLibraryLoad(path, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SharedLibraryLoad failed...<%s>", path);
  } else if (!(entry = reinterpret_cast<ScannerEntryFunction>(
                   library->SharedLibraryGetProc("ScannerEntry", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE)))) {
    OSLOG(OS_LOG_ERROR, "SharedLibraryGetProc failed...");
  }
  char task[kTaskSize];
  if (entry && COsString::SStrPrintf(task, sizeof task, kOpenTask, DrvConfigText(database, "callername"),
                                     DrvConfigText(database, "ipdns"), DrvConfigText(database, "lockportout"),
                                     DrvConfigText(database, "lockportin")) < 0) {
    // A cut task would name another address.
    OSLOG(OS_LOG_ERROR, "static address task does not fit...");
    entry = nullptr;
  }
  if (!entry) {
    ReplyStatus(fail);
    OsMemDelete(library);
    return;
  }
  OSLOGDBG(OS_LOG_DEVICE, "<DRV2DEV>%s</DRV2DEV>", task);
  const char* reply = entry(task);
  OSLOGDBG(OS_LOG_DEVICE, "<DEV2DRV>%s</DEV2DRV>", reply ? reply : "");
  COsXmlRelay devices("the device list");
  if (ReadDeviceList(reply, &devices)) {
    COsXmlTask* out = database->GetXmlTask();
    out->StartTask(database->GetTaskId(), database->GetReplyId(), "success");
    out->StartCommand("reportdevicelist", 1);
    devices.Write(out, 2);
    out->FinalizeCommand("reportdevicelist");
    out->FinalizeTask();
    if (out->IsError(true)) {
      OSLOG(OS_LOG_ERROR, "The reply does not fit its task...");
      ReplyStatus(fail);
    }
  } else {
    ReplyStatus(fail);
  }

  entry(kCloseTask);
  library->SharedLibraryFree();
  OsMemDelete(library);
}
