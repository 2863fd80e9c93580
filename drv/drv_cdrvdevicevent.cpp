// The link to the device-event library.
#include "drv/drv_cdrvdevicevent.h"

#include <cstring>

#include "drv/drv_cdrvtaskcommands.h"
#include "drv/drv_installpath.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

const char kLibraryName[] = "devnotify.dll";
const char kLibraryFolder[] = "devnotify";
const char kInherit[] = "<inherit>true</inherit>";
// The largest interfaceopen task forwarded with the inherit element added.
const unsigned long kOpenCopySize = 2048;

// Forwarding is serialised, process-wide; clean-up runs once.
void volatile* s_vpvForward = nullptr;
void volatile* s_vpvCleanup = nullptr;

// Where the content of the task's <interfaceopen> begins in its text, or -1.
long InterfaceOpenContent(COsXml* a_posxml, const char* a_szTask) {
  if (a_posxml->NodeRewind() != OS_STS_SUCCESS) return -1;
  for (EOSSTS sts = a_posxml->NodeChild(); sts == OS_STS_SUCCESS; sts = a_posxml->NodeSibling()) {
    char name[32];
    int offset = 0, length = 0;
    if (a_posxml->NodeGetName(name, sizeof name) == OS_STS_SUCCESS && strcmp(name, "interfaceopen") == 0 &&
        a_posxml->NodeGetContentLocation(&offset, &length) == OS_STS_SUCCESS) {
      // Locations count from the text's first '<'.
      const char* first = strchr(a_szTask, '<');
      return first ? (long)(first - a_szTask) + offset : -1;
    }
  }
  return -1;
}

// The interfaceopen task with the inherit element right after the
// command's opening tag, so that the library inherits this process's
// platform arguments; false when the copy does not fit.
bool WithInherit(const char* a_szTask, long a_lAt, char* a_szCopy, unsigned long a_u32Size) {
  const size_t length = strlen(a_szTask);
  if (length + sizeof kInherit > a_u32Size) {
    OSLOG(OS_LOG_ERROR, "interfaceopen too long to forward...%lu", (unsigned long)length);
    return false;
  }
  memcpy(a_szCopy, a_szTask, (size_t)a_lAt);
  memcpy(a_szCopy + a_lAt, kInherit, sizeof kInherit - 1);
  memcpy(a_szCopy + a_lAt + sizeof kInherit - 1, a_szTask + a_lAt, length - (size_t)a_lAt + 1);
  return true;
}

}  // namespace

CDrvDeviceEvent::CDrvDeviceEvent() : m_posfile(nullptr), m_pfnDeviceEvent(nullptr), m_blCleaned(false) {}

CDrvDeviceEvent::~CDrvDeviceEvent() { Cleanup(); }

EOSSTS CDrvDeviceEvent::Init(const char*) {
  m_posfile = OsMemNew(COsFile);
  if (!m_posfile) {
    Cleanup();
    return OS_STS_FAIL;
  }
  // The library lives beside this library's own file.
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH) : "");
  char* slash = strrchr(path, '/');
  if (slash) slash[1] = 0;
  else path[0] = 0;
  COsString::SStrCat(path, sizeof path, kLibraryName);

  char folder[OS_PATH_SIZE];
  COsFile::PathSet(folder, sizeof folder, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "");
  COsFile::PathAppend(folder, sizeof folder, "..");
  COsFile::PathAppend(folder, sizeof folder, kLibraryFolder);
  if (folder[0]) COsFile::Create(folder);

  if (!DrvIsInstallationPath(path) || m_posfile->SharedLibraryLoad(path, OS_FILEOPEN_CREATE, nullptr, 0) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "SharedLibraryLoad failed...<%s>", path);
    Cleanup();
    return OS_STS_FAIL;
  }
  m_pfnDeviceEvent = reinterpret_cast<DeviceEventFunction>(
      m_posfile->SharedLibraryGetProc("DeviceEvent", OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
  if (!m_pfnDeviceEvent) {
    OSLOG(OS_LOG_PROGRAM, "SharedLibraryGetProc failed...<%s>", "DeviceEvent");
    Cleanup();
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_INFO, "Driver DLL Version %d.%d.%d.%d", 9, 0, 0, 0);
  return OS_STS_SUCCESS;
}

// Calls the library with the task (an interfaceopen with the inherit
// element added); the library's reply, or null.
const char* CDrvDeviceEvent::Forward(const char* a_szTask, bool* a_pblOpen, bool* a_pblClose) {
  COsXml xml;
  CDrvTaskCommands commands;
  if (xml.DocumentLoad(a_szTask) == OS_STS_SUCCESS) commands.Read(&xml);
  *a_pblOpen = commands.Has(DRV_COMMAND_INTERFACEOPEN);
  *a_pblClose = commands.Has(DRV_COMMAND_INTERFACECLOSE);
  const char* forward = a_szTask;
  char copy[kOpenCopySize];
  if (*a_pblOpen) {
    const long at = InterfaceOpenContent(&xml, a_szTask);
    // An interfaceopen never reaches the library without the element.
    if (at < 0 || !WithInherit(a_szTask, at, copy, sizeof copy)) return nullptr;
    forward = copy;
  }
  OSLOGDBG(OS_LOG_DEVICE, " ");
  OSLOGDBG(OS_LOG_DEVICE, "<DRV2DEV>%s</DRV2DEV>", forward);
  const char* reply = m_pfnDeviceEvent ? m_pfnDeviceEvent(forward) : nullptr;
  OSLOGDBG(OS_LOG_DEVICE, "<DEV2DRV>%s</DEV2DRV>", reply ? reply : "");
  return reply;
}

bool CDrvDeviceEvent::DeviceEvent(const char* a_szTask, const char** a_pszReply) {
  COsSync::SpinLock(&s_vpvForward);
  bool open = false, close = false;
  const char* reply = Forward(a_szTask, &open, &close);
  bool destroy = false;
  if (close) {
    OSLOGDBG(OS_LOG_INFO, "interfaceclose detected...");
    destroy = true;
  } else if (!reply || (open && strstr(reply, "<status>fail</status>"))) {
    OSLOG(OS_LOG_ERROR, "interfaceopen failed...");
    destroy = true;
  }
  // A refused or unanswered task is answered fail, never success.
  *a_pszReply = reply ? reply : COsXmlTask::ReportStatusFail();
  COsSync::SpinUnlock(&s_vpvForward);
  return destroy;
}

void CDrvDeviceEvent::Cleanup() {
  COsSync::SpinLock(&s_vpvCleanup);
  if (!m_blCleaned) {
    m_blCleaned = true;
    m_pfnDeviceEvent = nullptr;
    OsMemDelete(m_posfile);
  }
  COsSync::SpinUnlock(&s_vpvCleanup);
}
