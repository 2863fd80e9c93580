// The process-wide choice among the legacy probe, the plug-and-play lists
// and the scanner service, with the small queries it and its callers use.
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <strings.h>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitoronline.h"
#include "os/os_cosresource.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"

namespace {

// The decision is made once; a thread that asks while it is being made
// waits for it rather than being answered from an empty cache.
std::mutex s_mutexDecision;
// This flag, s_u32Answer and s_szVsScannerService are touched only while s_mutexDecision is held.
bool s_blFirstPass = true;
// 0 means the legacy path, 1 the plug-and-play lists without a running service, 2 a running
// service. After the first pass only zero or nonzero matters, because a nonzero answer is tested
// again on each call.
unsigned int s_u32Answer = 0;
char s_szVsScannerService[512] = "";

// -1 means the variable has not been read yet. It is atomic rather than guarded by
// s_mutexDecision, because it is also read while Decide runs with that mutex held, and locking
// again would deadlock.
std::atomic<int> s_iQuortst{-1};

// The length must exceed 4, so "a.ini" passes and a bare ".ini" is taken as a folder name.
bool IsIniPath(const char* a_szText) {
  size_t length = strlen(a_szText);
  return length > 4 && !strcasecmp(a_szText + length - 4, ".ini");
}

std::string Lower(const char* a_szText) {
  std::string text = a_szText ? a_szText : "";
  // The cast to unsigned char matters: tolower is undefined for negative values, which a plain
  // char can hold.
  for (char& c : text) c = (char)tolower((unsigned char)c);
  return text;
}

// <root>/<folder>/<name>.ini becomes <root>/device/const.ini.
void SharedConstIni(char* a_szPath, unsigned long a_u32Size) {
  COsString::SStrCpy(a_szPath, a_u32Size, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_CONST_INI_SHARED));
  for (int cut = 0; cut < 2; ++cut) {
    char* name = nullptr;
    unsigned long folder = 0;
    COsFile::PathSplit(a_szPath, &folder, &name);
    // Without a folder part the path stays as far as it was cut and gets no const.ini.
    // GetForceProbe then reads it as a folder name unless it ends in .ini.
    if (!folder) return;
    a_szPath[folder] = 0;
  }
  COsFile::PathAppend(a_szPath, a_u32Size, "device");
  COsFile::PathAppend(a_szPath, a_u32Size, "const.ini");
}

// Builds and deletes a monitor for each test, so nothing is kept between calls. A failed
// allocation counts as not running.
bool OnlineTest() {
  COsMonitorOnline* online = new (std::nothrow) COsMonitorOnline(OS_USBMONITORMODE_CALLBACK);
  if (!online) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return false;
  }
  bool running = online->IsOnline();
  delete online;
  return running;
}

unsigned int DecideFromService(bool* a_pblFamily) {
  // The service process itself skips the check of the device library, and only the installed file
  // and the online test count for it.
  if (!OsUsbIsServiceProcess()) {
    char library[512];
    OsUsbModelLibrary(library, sizeof library, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
    if (!COsDeviceList::IsVsScannerServiceSupported(library, nullptr, nullptr, a_pblFamily)) {
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice Device DLL doesn't use vsscannerservice...<%s>", library);
      return 0;
    }
  }
  COsFile::PathSet(s_szVsScannerService, sizeof s_szVsScannerService,
                   OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
  // The folder and the program share one name, hence the same append twice.
  COsFile::PathAppend(s_szVsScannerService, sizeof s_szVsScannerService, "vsscannerservice");
  COsFile::PathAppend(s_szVsScannerService, sizeof s_szVsScannerService, "vsscannerservice");
  COsFile::PathAppendExe(s_szVsScannerService, sizeof s_szVsScannerService);
  // The file is checked before the online test, so a missing program gives 0, and that answer
  // stays until the decision is forgotten.
  if (!COsFile::Exists(s_szVsScannerService)) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice not found...<%s>", s_szVsScannerService);
    return 0;
  }
  if (OnlineTest()) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice is running...");
    return 2;
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice isn't running...<%s>", s_szVsScannerService);
  return 1;
}

// ForceProbe 0 and 1 settle the answer at once. Any other value, including the default 3, leaves
// it to DecideFromService. Runs with s_mutexDecision held.
unsigned int Decide(bool* a_pblFamily) {
  char constIni[512];
  SharedConstIni(constIni, sizeof constIni);
  int mode = GetForceProbe(constIni);
  if (mode == 0) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice ForceProbe=0, legacy path...");
    // This only adds a log line; the answer is 0 whether or not the tool is found.
    if (COsUsb::IsInstallerRunning(1, nullptr))
      OSLOG(OS_LOG_ERROR,
            "usbpnp>>> running the connection tool with ForceProbe=0 isn't supported, it will always fail...");
    return 0;
  }
  if (mode == 1) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice ForceProbe=1, force pnp.list path...");
    return 1;
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice ForceProbe=%d, we'll figure it out...", mode);
  return DecideFromService(a_pblFamily);
}

}  // namespace

// The application name is compared in lower case and may contain the word anywhere, so a path or
// suffix around it does no harm.
bool OsUsbIsServiceProcess() {
  return Lower(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION)).find("vsscannerservice") != std::string::npos ||
         IsQuortstAsVsScannerService();
}

// For system directory S and folder F the pieces give S/F/lib/device, and the library suffix is
// added last.
void OsUsbModelLibrary(char* a_szPath, unsigned long a_u32Size, const char* a_szFolder) {
  COsFile::PathSet(a_szPath, a_u32Size, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
  COsFile::PathAppend(a_szPath, a_u32Size, a_szFolder);
  COsFile::PathAppend(a_szPath, a_u32Size, "lib");
  COsFile::PathAppend(a_szPath, a_u32Size, "device");
  COsFile::PathAppendDll(a_szPath, a_u32Size);
}

// Resets the cached environment value as well, so the next query reads the variable and the
// configuration afresh.
void OsUsbForgetServiceDecision() {
  std::lock_guard<std::mutex> guard(s_mutexDecision);
  s_blFirstPass = true;
  s_u32Answer = 0;
  s_szVsScannerService[0] = 0;
  s_iQuortst = -1;
}

unsigned int COsUsb::IsVsScannerServiceAvailable(bool, bool* a_pblFamily) {
  // Preset to true, so the paths that never ask the device library still leave a defined value.
  if (a_pblFamily) *a_pblFamily = true;
  unsigned int answer;
  {
    std::lock_guard<std::mutex> guard(s_mutexDecision);
    if (s_blFirstPass) {
      // Clearing the flag before deciding is sound because the mutex is held until the answer is
      // stored. Nothing below Decide may call this method, since the mutex is not recursive.
      s_blFirstPass = false;
      s_u32Answer = Decide(a_pblFamily);
      return s_u32Answer;
    }
    // The answer is copied so that the online test below runs without the lock and does not hold
    // up other threads.
    answer = s_u32Answer;
  }
  // Only whether the service runs follows it as it comes and goes.
  if (!answer) return 0;
  // A stored 1 turns into 2 once the service is online, and a stored 2 falls back to 1 when it
  // stops.
  return OnlineTest() ? 2 : 1;
}

// The first source with a value wins: the environment variable, then const.ini, then the default
// 3. The argument is either a path ending in .ini or a folder name below the root path.
int GetForceProbe(const char* a_szIniOrFolder) {
  char value[16] = "";
  COsCfg::GetEnv("VSQ_FORCEPROBE", nullptr, sizeof value, value);
  if (value[0]) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> force probe from VSQ_FORCEPROBE...<%s>", value);
    // Text that doesn't start with a number gives 0, which selects the legacy path.
    return (int)strtol(value, nullptr, 10);
  }
  char path[512] = "";
  const char* argument = a_szIniOrFolder ? a_szIniOrFolder : "";
  if (IsIniPath(argument)) {
    COsString::SStrCpy(path, sizeof path, argument);
  } else {
    COsFile::PathSet(path, sizeof path, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTPATH));
    COsFile::PathAppend(path, sizeof path, argument);
    COsFile::PathAppend(path, sizeof path, "device");
    COsFile::PathAppend(path, sizeof path, "const.ini");
  }
  // The value is still empty here, and without g_poscfg it stays so and the default applies.
  if (g_poscfg && path[0]) g_poscfg->ProfileGet(path, "dsidentity", "ForceProbe", value, sizeof value);
  if (value[0]) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> force probe from const.ini...<%s> <%s>", value, path);
    return (int)strtol(value, nullptr, 10);
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> force probe default...<%d>", 3);
  return 3;
}

bool IsQuortstAsVsScannerService() {
  // Threads that race here each read the variable and store what they found, so no lock is needed.
  if (s_iQuortst.load() == -1) s_iQuortst.store(COsCfg::GetEnvLong("VSQ_QUORTSTASVSSCANNERSERVICE", 0));
  return s_iQuortst.load() != 0;
}

// Bit 2 of the mask looks for UNWISE.EXE and bit 1 for the set-up wizard. With mask 3 the second
// search runs only if the first finds nothing.
bool COsUsb::IsInstallerRunning(int a_iMask, unsigned long* a_pu32Pid) {
  unsigned long long pid = 0;
  bool found = false;
  if (a_iMask & 2) found = COsThread::FindProcessByName("UNWISE.EXE", 0, &pid, 1, nullptr) == OS_STS_SUCCESS;
  if (!found && (a_iMask & 1)) {
    // The login name is passed to the search only when per-user folders are in use.
    const char* user = COsCfg::UseUsersFolder() ? OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGINNAME) : nullptr;
    found = COsThread::FindProcessByName("set_up_wizard.exe|SET_UP~1.EXE", 0, &pid, 1, user) == OS_STS_SUCCESS;
  }
  if (a_pu32Pid) *a_pu32Pid = found ? (unsigned long)pid : 0;
  return found;
}

// Returns a block from OsMemAlloc that the caller must release. A resource that can't be opened
// gives a one-byte block, so null means that memory ran out.
char* COsUsb::DeviceConfig(const char* a_szLibrary) {
  const char* file = a_szLibrary && a_szLibrary[0] ? a_szLibrary : "OsResourceGetLocal";
  char* copy = nullptr;
  COsResource* resource = new (std::nothrow) COsResource();
  if (!resource) {
    OSLOG(OS_LOG_ERROR, "Open failed...<%s>", file);
  } else if (resource->Open(file, "DEVICECONFIG", 0) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "Open failed...<%s>", file);
  } else {
    unsigned long size = resource->GetSize();
    const void* bytes = resource->GetPointer();
    copy = (char*)OsMemAlloc(size + 1);
    if (!copy)
      OSLOG(OS_LOG_ERROR, "OsMemAlloc failed...<%s>", file);
    else if (bytes && size)
      memcpy(copy, bytes, size);
  }
  // The bytes were copied above, so the result outlives the resource. Deleting a null pointer does
  // nothing.
  delete resource;
  if (!copy) copy = (char*)OsMemAlloc(1);
  return copy;
}

bool UseNewPnpList(const char* a_szDeviceConfig) {
  if (!a_szDeviceConfig) return true;
  char folder[32] = "";
  COsXml::GetContent(a_szDeviceConfig, "<folder>", "</folder>", folder, sizeof folder, true);
  // ForceProbe 0 overrules the device's own setting; any other value leaves the choice to the tag
  // below.
  if (!GetForceProbe(folder)) return false;
  // The match is on exact text: spaces inside the tag or a capital T in the value make it false.
  return strstr(a_szDeviceConfig, "<usenewpnplist>true</usenewpnplist>") != nullptr;
}
