// A cache entry's session with the scanner's device library: opened on the
// network path through "DeviceEventHttp" or on the USB path through
// "ScannerEntry" with the button callbacks registered, closed again, and
// told of user changes.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosmonitorcache_body.h"
#include "os/os_cosmonitorcache_tasks.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

// Opens and closes an entry's session by sending task texts to the device library through
// DeviceEntry. InitializeButtonMonitoring works out the library path and picks NetworkPath or
// UsbPath, which load it through LoadLibrary and raise a flag in the entry's body for each stage
// they begin. CleanupButtonMonitoring reads those flags to send the matching closing tasks, the
// interface last, and then unloads the library. Both take mutexSession, which is why
// initialization lets go of it before it calls cleanup. MonitorUserChanged takes it too before
// TellUser speaks to the library.
#define INIT_TAG "usbpnp>>> COsMonitorCache::InitializeButtonMonitoring: "
#define CLEANUP_TAG "usbpnp>>> COsMonitorCache::CleanupButtonMonitoring: "

// Set by ReconnectionThread on its own thread and null on the others. NetworkPath reads it to
// choose between a wait that a stop can interrupt and a plain sleep.
thread_local COsThread* t_posthreadReconnection = nullptr;

namespace {

const int kOpenTries = 5;
const int kOpenSleepMs = 1000;

bool Succeeded(const char* a_szReply) { return a_szReply && strstr(a_szReply, "<status>success</status>"); }

// The language the library is to speak: the configured default without
// its "l_", else the current language when the library offers it, else
// American English.
std::string Language(const char* a_szOpenReply) {
  const char* configured = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_DEFAULTLANGUAGE);
  if (configured[0]) return strncasecmp(configured, "l_", 2) == 0 ? configured + 2 : configured;
  const char* lexicon = g_poslocale ? g_poslocale->GetLanguageLexicon(OS_LANGUAGE_UNDEFINED) : nullptr;
  if (lexicon && lexicon[0]) {
    // The value tags around the name prevent partial hits: a lexicon of "en" is not found in a
    // value of "en_usa".
    std::string value = std::string("<value>") + lexicon + "</value>";
    if (a_szOpenReply && strstr(a_szOpenReply, value.c_str())) return lexicon;
  }
  return "en_usa";
}

std::string Pointer(const void* a_pv) {
  char text[32];
  // The library hands this text back in its callbacks, where strtoull with base 16 turns it into
  // the address again; that accepts the 0x prefix %p gives on Linux.
  snprintf(text, sizeof text, "%p", a_pv);
  return text;
}

}  // namespace

bool COsMonitorCache::SendOpening(const char* a_szTask, const char* a_szWhat) {
  std::string task = a_szTask;
  const char* reply = DeviceEntry(&task[0], task.size() + 1, kOpenTries, kOpenSleepMs);
  if (Succeeded(reply)) return true;
  OSLOG(OS_LOG_ERROR, INIT_TAG "%s failed...<%s>", a_szWhat, reply ? reply : "");
  return false;
}

void COsMonitorCache::SendClosing(const char* a_szTask, const char* a_szWhat) {
  std::string task = a_szTask;
  const char* reply = DeviceEntry(&task[0], task.size() + 1, 1, 0);
  if (!Succeeded(reply)) OSLOG(OS_LOG_ERROR, CLEANUP_TAG "%s failed...<%s>", a_szWhat, reply ? reply : "");
}

bool COsMonitorCache::LoadLibrary(const char* a_szPath, const char* a_szEntry, bool* a_pblCleanup) {
  COsMonitorCacheBody* b = m_pbody;
  // Stored before the load is tried: CleanupButtonMonitoring has nothing to do while this pointer
  // is null, so a failed load still gets its object deleted.
  b->posfileLibrary = new (std::nothrow) COsFile();
  if (!b->posfileLibrary) {
    OSLOG(OS_LOG_ERROR, INIT_TAG "OsMemNew failed...");
    *a_pblCleanup = true;
    return false;
  }
  COsString::SStrCpy(b->szLibrary, sizeof b->szLibrary, a_szPath);
  if (b->posfileLibrary->SharedLibraryLoad(b->szLibrary, OS_FILEOPEN_CREATE, nullptr, OS_SHAREFLAG_ALTSEARCH) !=
      OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Device LoadLibrary <%p,%s>, could not find or load DLL file...", (void*)b->posfileLibrary,
          b->szLibrary);
    *a_pblCleanup = true;
    return false;
  }
  // Only the pointer is kept, so a_szEntry must outlive the session; the callers pass literals.
  // Cleanup compares this name to tell the network path from the USB path.
  b->szEntryName = a_szEntry;
  b->pfnEntry = reinterpret_cast<OsMonitorCacheEntry>(
      b->posfileLibrary->SharedLibraryGetProc(a_szEntry, OS_FILE_THIS_LIBRARY, OS_FILE_MANGLE_NONE));
  if (!b->pfnEntry) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitorCache::InitializeButtonMonitoring: Unabled to load the %s for the library",
          a_szEntry);
    *a_pblCleanup = true;
    return false;
  }
  return true;
}

bool COsMonitorCache::NetworkPath(int* a_piDelay, bool* a_pblCleanup) {
  COsMonitorCacheBody* b = m_pbody;
  // A library this process has loaded already belongs to another entry:
  // wait for its cleanup.
  for (int waits = 0;; ++waits) {
    // The probe succeeds only if the library is loaded already, and gives its reference back at
    // once so that it does not keep the library loaded itself. There are at most eleven probes
    // with ten waits of a second between them before the entry gives up.
    COsFile probe;
    if (probe.SharedLibraryLoad(b->szLibrary, OS_FILEOPEN_EXISTING, nullptr, 0) != OS_STS_SUCCESS) break;
    probe.SharedLibraryFree();
    if (waits == 10) {
      OSLOG(OS_LOG_ERROR, "Device LoadLibrary <%s>, already loaded...", b->szLibrary);
      *a_pblCleanup = true;
      return true;
    }
    if (!t_posthreadReconnection) {
      COsTime::Sleep(1000, __FILE__, __LINE__);
      continue;
    }
    if (!OsMonitorCacheWait(t_posthreadReconnection, 1000)) return true;
  }
  // A copy, because LoadLibrary writes its argument into szLibrary, which would otherwise be both
  // source and target.
  char path[512];
  COsString::SStrCpy(path, sizeof path, b->szLibrary);
  if (!LoadLibrary(path, "DeviceEventHttp", a_pblCleanup)) return true;
  OSLOGDBG(OS_LOG_INFO, "event>>> COsMonitorCache::InitializeButtonMonitoring: Loaded DeviceEvent <%s>...",
           b->szLibrary);
  // Raised before the task is sent, as blMonitoring is below, so that cleanup sends the closing
  // task even after a failed opening.
  b->blInterfaceOpen = true;
  if (!SendOpening(OsMonitorCacheEmptyTask("interfaceopen").c_str(), "interfaceopen")) {
    *a_pblCleanup = true;
    return true;
  }
  b->blMonitoring = true;
  char device[2048];
  OsUsbElement(b->record.c_str(), "device", device, sizeof device, false);
  std::string task = OsMonitorCacheEmptyTask("monitorbegin");
  std::string body = std::string("\t    <devicelist>\n\t        <device>\n") + device +
                     "\t        </device>\n\t    </devicelist>\n";
  // The marker must match the text OsMonitorCacheEmptyTask builds, tab included: if find returned
  // npos, insert would throw std::out_of_range. The device list thus lands just inside the
  // monitorbegin element.
  task.insert(task.find("\t</monitorbegin>"), body);
  if (!SendOpening(task.c_str(), "monitorbegin")) {
    *a_pblCleanup = true;
    return true;
  }
  bool loggedIn;
  {
    // Read in a scope of its own: TellUser locks mutexUser again, and std::mutex is not recursive.
    std::lock_guard<std::mutex> guard(b->mutexUser);
    loggedIn = !strcmp(b->szLoggedIn, "true");
  }
  if (loggedIn) TellUser();
  (void)a_piDelay;
  return true;
}

bool COsMonitorCache::UsbPath(const char* a_szFolder, int* a_piDelay, bool* a_pblCleanup) {
  COsMonitorCacheBody* b = m_pbody;
  if (!strstr(b->record.c_str(), "<usb>")) {
    OSLOGDBG(OS_LOG_INFO, INIT_TAG "not loading the driver (it's only used for USB buttons)...");
    return true;
  }
  b->blSessionOpen = false;
  b->blInterfaceOpen = false;
  std::string path = b->szLibrary;
  // A path ending in lib/devnotify.so becomes one ending in lib/device.so, and LoadLibrary then
  // writes the new name over szLibrary.
  for (size_t at = path.find("devnotify"); at != std::string::npos; at = path.find("devnotify", at))
    path.replace(at, 9, "device");
  if (!LoadLibrary(path.c_str(), "ScannerEntry", a_pblCleanup)) return true;
  OSLOGDBG(OS_LOG_DEVICE, INIT_TAG "Loaded Device <%s>...", b->szLibrary);
  char fileName[64];
  OsUsbElement(b->record.c_str(), "devicefilename", fileName);
  OsMonitorCacheTask open("interfaceopen");
  open.Leaf("callername", "vsscannerservice")
      .LeafText("versioncallername", g_poscfg ? g_poscfg->GetVersion() : "")
      .LeafCdata("devicefilename", fileName)
      .Open("debug")
      .Leaf("imagesfromscanner", "off")
      .Close()
      .Open("simulate")
      .Leaf("simulation", "false")
      .Leaf("simmodel", "")
      .Leaf("simflatbed", "")
      .Close();
  b->blInterfaceOpen = true;
  std::string openTask = open.Text();
  const char* reply = DeviceEntry(&openTask[0], openTask.size() + 1, kOpenTries, kOpenSleepMs);
  if (!Succeeded(reply)) {
    OSLOG(OS_LOG_ERROR, INIT_TAG "interfaceopen failed...<%s>", reply ? reply : "");
    *a_pblCleanup = true;
    return true;
  }
  std::string language = Language(reply);
  // Delay 0 together with false makes ReconnectionThread count a failure and try again up to its
  // retry limit. The -1 set at the start of initialization would send it idle instead.
  if (!SendOpening(OsMonitorCacheEmptyTask("resourcelock").c_str(), "resourcelock")) {
    *a_piDelay = 0;
    *a_pblCleanup = true;
    return false;
  }
  b->blSessionOpen = true;
  OsMonitorCacheTask session("sessionbegin");
  session.Leaf("monitorbuttonevents", "true").Leaf("eolmode", "none").LeafText("language", language.c_str());
  if (SendOpening(session.Text().c_str(), "sessionbegin")) {
    // Passes false because mutexSession and the resource lock are both held here. A failure, such
    // as a missing button file, does not keep the callbacks from being registered.
    if (!UpdateOcp(false)) OSLOGDBG(OS_LOG_INFO, INIT_TAG "UpdateOcp failed...");
    OsMonitorCacheTask button("registercallback");
    button.Leaf("callbackname", "buttonevent")
        .Leaf("functionptr", Pointer(reinterpret_cast<void*>(&COsMonitorCache::ButtonEventLaunchpad)).c_str())
        .Leaf("userargumentptr", Pointer(this).c_str());
    OsMonitorCacheTask connection("registercallback");
    connection.Leaf("callbackname", "connectionchange")
        .Leaf("functionptr", Pointer(reinterpret_cast<void*>(&COsMonitorCache::ConnectionChangeLaunchpad)).c_str())
        .Leaf("userargumentptr", Pointer(this).c_str());
    if (SendOpening(button.Text().c_str(), "registercallback"))
      SendOpening(connection.Text().c_str(), "registercallback");
  }
  std::string unlock = OsMonitorCacheEmptyTask("resourceunlock");
  // Reached however sessionbegin went, so the lock taken above is given back. The second round
  // runs whatever the first reply was.
  for (int i = 0; i < 2; ++i) {
    reply = DeviceEntry(&unlock[0], unlock.size() + 1, kOpenTries, kOpenSleepMs);
    if (!Succeeded(reply)) OSLOG(OS_LOG_ERROR, INIT_TAG "resourceunlock failed...<%s>", reply ? reply : "");
  }
  OSLOGDBG(OS_LOG_INFO, INIT_TAG "exit button init successful...");
  WriteMonitoringEvent(a_szFolder);
  return true;
}

// With a button file, the events file tells every client that the scanner
// is monitored.
void COsMonitorCache::WriteMonitoringEvent(const char* a_szFolder) {
  char buttons[512], events[512];
  OsMonitorCacheFiltersPath(buttons, sizeof buttons, a_szFolder, ".buttons");
  if (!COsFile::Exists(buttons)) return;
  std::string name = std::string(a_szFolder) + ".events";
  if (!OsFileIsSafeComponent(name.c_str())) return;
  OsMonitorCacheListsPath(events, sizeof events, name.c_str());
  std::string record = "{\"timestamp\":\"" + std::to_string((unsigned long long)COsTime::GetTimeStamp()) +
                       "\",\"username\":\"";
  {
    std::lock_guard<std::mutex> guard(m_pbody->mutexUser);
    OsMonitorCacheJsonAppend(&record, m_pbody->szUserName);
  }
  record += "\",\"EventSeqNum\":\"skip\",\"Event\":\"monitoring\"}";
  COsFile::WriteFile(events, record.c_str(), true, false, 1000, 0);
}

// The result and the delay steer ReconnectionThread together. True sends it idle, even where the
// setup was given up. False with a positive delay makes it wait that long without counting a
// failure, and false with 0 counts as one.
bool COsMonitorCache::InitializeButtonMonitoring(int* a_piDelay) {
  int ignored = 0;
  if (!a_piDelay) a_piDelay = &ignored;
  if (!m_pbody) return true;
  COsMonitorCacheBody* b = m_pbody;
  bool cleanup = false;
  bool done = true;
  {
    std::lock_guard<std::mutex> session(b->mutexSession);
    OSLOGDBG(OS_LOG_INFO, INIT_TAG "enter...<%s>", b->record.c_str());
    *a_piDelay = -1;
    char folder[128], wire[64];
    OsUsbElement(b->record.c_str(), "folder", folder);
    OsUsbElement(b->record.c_str(), "wire", wire);
    if (!strcmp(folder, "vsq_ovikwn") && strcmp(wire, "usb") != 0) {
      // That family is monitored over USB only.
      cleanup = true;
    } else if (COsCfg::IsWia()) {
      cleanup = true;
    } else {
      char pairing[512];
      OsMonitorCacheFiltersPath(pairing, sizeof pairing, folder, ".pifilterset");
      // While the installer runs, only an entry that has its .pifilterset file goes on. The others
      // return false with a delay of 1000, so the thread comes back about every second without
      // using up its retries.
      bool wizard = COsUsb::IsInstallerRunning(1, nullptr);
      if (wizard && !COsFile::Exists(pairing)) {
        OSLOGDBG(OS_LOG_INFO, INIT_TAG "skip monitoring while setupwizard is running...<%s>", b->record.c_str());
        *a_piDelay = 1000;
        done = false;
      } else {
        if (wizard) OSLOGDBG(OS_LOG_INFO, INIT_TAG ".filterset detected while setupwizard is running...<%s>", b->record.c_str());
        COsFile::PathSet(b->szLibrary, sizeof b->szLibrary, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
        COsFile::PathAppend(b->szLibrary, sizeof b->szLibrary, folder);
        COsFile::PathAppend(b->szLibrary, sizeof b->szLibrary, "lib");
        COsFile::PathAppend(b->szLibrary, sizeof b->szLibrary, "devnotify.so");
        char* config = OsFileIsSafeComponent(folder) ? COsUsb::DeviceConfig(b->szLibrary) : nullptr;
        // The marker in the config selects the network path; a null config or one without the
        // marker leads to UsbPath. The text is freed as soon as the choice is held in the bool.
        bool network = config && strstr(config, "BULKOUTINTERRUPT");
        OsMemFree(config);
        done = network ? NetworkPath(a_piDelay, &cleanup) : UsbPath(folder, a_piDelay, &cleanup);
      }
    }
    OSLOGDBG(OS_LOG_INFO, INIT_TAG "exit...%d", (int)done);
  }
  // Only after the block above has released mutexSession: cleanup takes the same mutex and would
  // otherwise wait a minute for its own thread.
  if (cleanup) CleanupButtonMonitoring(nullptr);
  return done;
}

bool COsMonitorCache::CleanupButtonMonitoring(OsUsbFind* a_posusbfind) {
  if (!m_pbody) return true;
  COsMonitorCacheBody* b = m_pbody;
  OSLOGDBG(OS_LOG_INFO, CLEANUP_TAG "enter...<%s>", b->szLibrary);
  std::unique_lock<std::mutex> session(b->mutexSession, std::defer_lock);
  // Tried at once, then every 100 ms for a minute.
  for (int waited = 0; !session.try_lock(); waited += 100) {
    if (waited >= 60000) {
      OSLOG(OS_LOG_ERROR, CLEANUP_TAG "OsSyncSpinLockNoWait timed out, we're going to keep going...");
      break;
    }
    COsTime::Sleep(100, __FILE__, __LINE__);
  }
  if (!b->posfileLibrary) return true;
  // A null argument cleans up whatever the device is. Otherwise an entry whose vid or pid differs
  // is left untouched and answers false.
  if (a_posusbfind && ((uint32_t)a_posusbfind->lVid != b->u32Vid || (uint32_t)a_posusbfind->lPid != b->u32Pid))
    return false;
  if (b->szEntryName && !strcmp(b->szEntryName, "DeviceEventHttp")) {
    // The exchange clears the flag as it is tested, so one opening gets no more than one closing
    // task.
    if (b->blMonitoring.exchange(false)) SendClosing(OsMonitorCacheEmptyTask("monitorend").c_str(), "monitorend");
  } else if (b->blSessionOpen.exchange(false)) {
    SendClosing(OsMonitorCacheEmptyTask("sessionend").c_str(), "sessionend");
  }
  if (b->blInterfaceOpen.exchange(false))
    SendClosing(OsMonitorCacheEmptyTask("interfaceclose").c_str(), "interfaceclose");
  OSLOGDBG(OS_LOG_INFO, "event>>> COsMonitorCache::CleanupButtonMonitoring: Unloaded DeviceEvent <%p>...",
           (void*)b->posfileLibrary);
  // Cleared only after the closing tasks, which still go through the library. A watcher's
  // UpdateOcp waiting for the session then finds null and returns, unless a new library has been
  // loaded by the time it gets its turn.
  b->pfnEntry = nullptr;
  b->szEntryName = nullptr;
  b->posfileLibrary->SharedLibraryFree();
  delete b->posfileLibrary;
  b->posfileLibrary = nullptr;
  b->szLibrary[0] = 0;
  // The watcher's own callback may be waiting for the session: it is
  // stopped once the session is let go.
  COsFile* watcher = b->posfileButtons;
  b->posfileButtons = nullptr;
  b->blSessionOpen = false;
  b->blInterfaceOpen = false;
  OSLOGDBG(OS_LOG_INFO, CLEANUP_TAG "exit...%d", 1);
  // The wait above can end without the mutex after 600 sleeps of 100 ms, and unlocking a
  // unique_lock that does not own its mutex throws std::system_error.
  if (session.owns_lock()) session.unlock();
  if (watcher) {
    watcher->MonitorStop();
    delete watcher;
  }
  return true;
}

void COsMonitorCache::MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId,
                                         const char* a_szUserName) {
  if (!m_pbody) return;
  COsMonitorCacheBody* b = m_pbody;
  {
    // Released again before mutexSession is taken. NetworkPath and WriteMonitoringEvent lock
    // mutexUser while the session is held, so nesting the two the other way round here could
    // deadlock.
    std::lock_guard<std::mutex> guard(b->mutexUser);
    // All three or none: if one argument is null, the stored user stays and is told again below.
    if (a_szLoggedIn && a_szSessionId && a_szUserName) {
      COsString::SStrCpy(b->szLoggedIn, sizeof b->szLoggedIn, a_szLoggedIn);
      COsString::SStrCpy(b->szSessionId, sizeof b->szSessionId, a_szSessionId);
      COsString::SStrCpy(b->szUserName, sizeof b->szUserName, a_szUserName);
    }
  }
  // The library is only spoken to within the session.
  std::lock_guard<std::mutex> session(b->mutexSession);
  TellUser();
}

void COsMonitorCache::TellUser() {
  COsMonitorCacheBody* b = m_pbody;
  std::string loggedIn, sessionId, userName;
  {
    std::lock_guard<std::mutex> guard(b->mutexUser);
    loggedIn = b->szLoggedIn;
    sessionId = b->szSessionId;
    userName = b->szUserName;
  }
  char folder[512], path[512];
  OsMonitorCacheListsPath(folder, sizeof folder, nullptr);
  if (!COsFile::Exists(folder)) COsFile::Create(folder);
  OsMonitorCacheListsPath(path, sizeof path, "user.list");
  std::string lines = loggedIn + "\n" + sessionId + "\n" + userName;
  // Only the service writes it and clients read it without the lock, from
  // one start of the service to the next: replaced whole, never seen
  // emptied, nor left cut by a death.
  OsFileReplaceLocked(path, lines.data(), lines.size(), 5000);
  // Only NetworkPath raises this flag, so for an entry on the USB path the work ends with the user
  // list.
  if (!b->blMonitoring) return;
  OsMonitorCacheTask task("userchanged");
  // Only the exact text "true" counts as logged in; anything else goes to the library as "false",
  // while user.list carries it unchanged.
  task.Leaf("loggedin", loggedIn == "true" ? "true" : "false")
      .LeafText("sessionid", sessionId.c_str())
      .LeafCdata("username", userName.c_str());
  std::string text = task.Text();
  const char* reply = DeviceEntry(&text[0], text.size() + 1, kOpenTries, kOpenSleepMs);
  if (Succeeded(reply))
    OSLOGDBG(OS_LOG_INFO, "event>>> COsMonitorCache::MonitorUserChanged: <%s> <%s>", loggedIn.c_str(),
             userName.c_str());
  else
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitorCache::MonitorUserChanged: userchanged failed...<%s>",
          reply ? reply : "");
}
