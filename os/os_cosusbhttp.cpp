// The event channel's object: its files, this computer's PC id, start,
// stop and user changes.
#include "os/os_cosusbhttp.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_cosfile_steps.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbhttp_impl.h"

// The text is read with base 0, so "0x10" gives 16 and "010" gives 8. The default stands in only
// for a missing or empty entry; text that is no number gives 0.
long OsUsbHttpCfg(unsigned int a_u32Tag, long a_lDefault) {
  const char* text = OsUsbCfgText(OS_CFGSECTION_MAIN, a_u32Tag);
  return text && text[0] ? strtol(text, nullptr, 0) : a_lDefault;
}

std::string OsUsbHttpServiceFolder(unsigned int a_u32Tag, const char* a_szLeaf) {
  char folder[512];
  OsUsbServiceFolder(folder, sizeof folder, a_u32Tag, a_szLeaf);
  if (!COsFile::Exists(folder)) COsFile::Create(folder);
  return folder;
}

namespace {

// A failed join leaves an empty string, so callers never go on with a partly built path.
void Join(char* a_szOut, size_t a_size, const std::string& a_folder, const std::string& a_name) {
  if (!OsFilePathJoin(a_szOut, (unsigned long)a_size, a_folder.c_str(), a_name.c_str())) a_szOut[0] = 0;
}

// The length test comes first, as only the bare form of 32 hex digits and four hyphens has 36
// characters. Braces or a trailing newline make the text invalid.
bool IsGuidText(const char* a_szText) {
  GUID guid;
  return strlen(a_szText) == 36 && COsString::StrToGuid(&guid, a_szText, false);
}

// The PC id file is made once for every process of the computer: a new id
// is written to a private file that is then linked into place, so that of
// two processes starting at once only one id survives and both use it.  The
// private file is held until it is removed, so that the service's sweep of
// what killed writers left never takes it from a live one.
bool CreatePcIdFile(const char* a_szPath, const char* a_szFolder, const char* a_szId) {
  // The private file lies in the target's own folder because a hard link cannot cross file
  // systems. The helper gets the string's writable buffer, and link and unlink below use the name
  // it leaves there.
  std::string temporary = std::string(a_szFolder) + "/" OS_USBHTTP_PCID_TEMPORARY "XXXXXX";
  int fd = OsFileMakeHeldTemporary(&temporary[0], 0);
  if (fd < 0) return false;
  size_t length = strlen(a_szId);
  bool written = write(fd, a_szId, length) == (ssize_t)length;
  // Done before the link, so the shared name never appears with narrower rights. Unlike a mode
  // given at creation, fchmod is not reduced by the umask, so processes of other users can read
  // the id.
  fchmod(fd, 0644);
  OsFileStep("pcid: written");
  // Unlike rename, link never replaces an existing file: the loser of a race gets EEXIST. That
  // counts as success, because an id is then in place, and the caller reads the file back to learn
  // which one.
  bool linked = written && (link(temporary.c_str(), a_szPath) == 0 || errno == EEXIST);
  if (linked) OsFileStep("pcid: linked");
  // This removes only the private name; after a successful link the content lives on under
  // a_szPath.
  unlink(temporary.c_str());
  close(fd);
  return linked;
}

}  // namespace

// The PC id is settled in every case, the channel's paths and button parser only with a_blPrepare.
// If the record cannot be allocated, m_p stays null, which the destructor and the monitor methods
// test before anything else.
COsUsbHttp::COsUsbHttp(unsigned int a_uMaxButtons, const char* a_szTestFolder, EOSSTS (*a_pfnDump)(void*),
                       bool a_blPrepare, char* a_szPcId, size_t a_sizePcId)
    : m_p(new (std::nothrow) COsUsbHttpRecord()) {
  if (!m_p) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  if (a_szTestFolder && a_szTestFolder[0] && COsFile::Exists(a_szTestFolder))
    COsString::SStrCpy(m_p->szTestFolder, sizeof m_p->szTestFolder, a_szTestFolder);
  m_p->pfnDump = a_pfnDump;
  m_p->uMaxButtons = a_uMaxButtons == 0xFFFFFFFFu ? 9 : a_uMaxButtons;
  OSLOGDBG(OS_LOG_INFO, "event>>> maxbuttons=%u", m_p->uMaxButtons);
  std::string pcidFolder = a_szTestFolder && a_szTestFolder[0] ? std::string(a_szTestFolder)
                                                               : OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY,
                                                                                        "filters");
  if (!COsFile::Exists(pcidFolder.c_str())) COsFile::Create(pcidFolder.c_str());
  ReadPcIdFrom(pcidFolder);
  if (a_szPcId && a_sizePcId) COsString::SStrCpy(a_szPcId, (unsigned long)a_sizePcId, m_p->szPcId);
  // Leaving here keeps blPrepared unset, and MonitorStart then refuses to run.
  if (!a_blPrepare) return;
  m_p->blPrepared = true;
  SetPaths();
  PrepareButtonParser();
}

COsUsbHttp::~COsUsbHttp() {
  if (!m_p) return;
  // The threads work on the record, so they must be stopped before anything in it is freed.
  MonitorStop(true);
  delete m_p->posxmlOcp;
  OsMemFree(m_p->szDisplayImage);
  OsMemFree(m_p->szOcpJson);
  for (OsOcpButton& button : m_p->aocpbutton) OsMemFree(button.szImage);
  OsMemFree(m_p->ocpbuttonCurrent.szImage);
  delete m_p;
}

void COsUsbHttp::ReadPcIdFrom(const std::string& a_folder) {
  char path[512];
  Join(path, sizeof path, a_folder, "pcid.txt");
  std::string id = OsUsbHttpPcIdSettle(path, a_folder.c_str(), OsUsbHttpPcIdRead(path));
  COsString::SStrPrintf(m_p->szPcId, sizeof m_p->szPcId, "%.63s", id.c_str());
  OSLOGDBG(OS_LOG_INFO, "pcid is: <%s>", m_p->szPcId);
}

// Returns an empty string for a file that is missing, unreadable or malformed, which tells
// OsUsbHttpPcIdSettle to make a new id.
std::string OsUsbHttpPcIdRead(const char* a_szPath) {
  char* text = nullptr;
  unsigned long length = 0;
  std::string id;
  if (COsFile::ReadFile(a_szPath, &text, true, 0, &length, -1) == OS_STS_SUCCESS && text) {
    // Cutting the text to 63 characters cannot turn an overlong file into a valid id, since that
    // is still more than the 36 a GUID text has.
    char read[64];
    COsString::SStrPrintf(read, sizeof read, "%.63s", text);
    if (IsGuidText(read)) {
      id = read;
    } else {
      OSLOG(OS_LOG_ERROR, "Bad pcid (we'll try to make a new one)...<%s>", read);
      // A bad file has to go, or the link in CreatePcIdFile would meet EEXIST and leave it in
      // place, and each start would come up with a different id.
      COsFile::Delete(a_szPath, OS_FILETYPE_FILE, 0, false);
    }
  }
  OsMemFree(text);
  return id;
}

// Decided by what the first step found, not by whether the file exists
// now: a file that another process has linked since then is read back
// below, where a test of its existence would leave this process no id.
std::string OsUsbHttpPcIdSettle(const char* a_szPath, const char* a_szFolder, const std::string& a_read) {
  if (!a_read.empty()) return a_read;
  GUID guid;
  char id[64] = "";
  COsString::StrCreateGuid(id, sizeof id, &guid, false);
  for (char* c = id; *c; ++c) *c = (char)tolower((unsigned char)*c);
  if (!CreatePcIdFile(a_szPath, a_szFolder, id)) OSLOG(OS_LOG_ERROR, "OsFileWriteFile failed...<%s>", a_szPath);
  // Whoever linked the file first has made the computer's id.
  char* text = nullptr;
  unsigned long length = 0;
  // This process's own id is the fallback when the file could not be made or does not read back as
  // a GUID. It then holds for this object but is not kept on disk.
  std::string settled = id;
  if (COsFile::ReadFile(a_szPath, &text, true, 0, &length, -1) == OS_STS_SUCCESS && text && IsGuidText(text))
    settled = text;
  OsMemFree(text);
  return settled;
}

// A test folder redirects only the device list, the buttons file and the events file. The pi,
// inquiry, filter and logout paths stay in the service's filters folder even then. For a model
// "abc" the normal list is "abc.pnp.list" and the test one "pnp.list".
void COsUsbHttp::SetPaths() {
  COsUsbHttpRecord& r = *m_p;
  std::string model = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
  std::string filters = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters");
  std::string lists = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists");
  std::string sharedLists = OsUsbHttpServiceFolder(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "lists");
  bool test = r.szTestFolder[0] != 0;
  Join(r.szPnpListPath, sizeof r.szPnpListPath, test ? r.szTestFolder : lists, test ? "pnp.list" : model + ".pnp.list");
  COsString::SStrCpy(r.szButtonsFolder, sizeof r.szButtonsFolder, test ? r.szTestFolder : filters.c_str());
  COsString::SStrCpy(r.szButtonsName, sizeof r.szButtonsName, test ? "test.buttons" : (model + ".buttons").c_str());
  Join(r.szButtonsPath, sizeof r.szButtonsPath, r.szButtonsFolder, r.szButtonsName);
  Join(r.szPiPath, sizeof r.szPiPath, filters, model + ".pi");
  Join(r.szPiStatusPath, sizeof r.szPiStatusPath, filters, model + ".pistatus");
  Join(r.szPiFilterSetPath, sizeof r.szPiFilterSetPath, filters, model + ".pifilterset");
  Join(r.szInquiryPath, sizeof r.szInquiryPath, filters, model + ".inquiry");
  Join(r.szFilterPath, sizeof r.szFilterPath, filters, model + ".filter");
  Join(r.szEventsPath, sizeof r.szEventsPath, test ? r.szTestFolder : sharedLists,
       test ? "test.events" : model + ".events");
  Join(r.szLogoutPath, sizeof r.szLogoutPath, filters, "logout");
}

// Returns true only once both threads have reported a first status and the monitor's is success,
// or at once if the channel is already started. Every failure after blStarted is set goes through
// MonitorStop, which clears what was made so far.
bool COsUsbHttp::MonitorStart(const char* a_szDeviceList) {
  if (!m_p || !m_p->blPrepared) return false;
  if (m_p->blStarted) return true;
  // Both flags are set before anything can fail, because MonitorStop does its teardown only while
  // blStop is false and blStarted is true.
  m_p->blStarted = true;
  m_p->blStop = false;
  COsDeviceList* list = new (std::nothrow) COsDeviceList();
  // Only the list's first entry is used. A list that fails to load or is empty does not stop the
  // start; the scanner's record is then left as it was.
  if (list && list->Load(a_szDeviceList == nullptr, a_szDeviceList) == OS_STS_SUCCESS) {
    OsUsbFind* first = list->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
    if (first) COsDeviceList::Update(&m_p->osusbfind, first);
    list->LinkUnlock();
  }
  delete list;
  m_p->posfileButtons = new (std::nothrow) COsFile();
  {
    // MonitorUserChanged may signal the monitor thread from another thread, so the pointers change
    // only under this mutex.
    std::lock_guard<std::mutex> guard(m_p->mutexThreads);
    m_p->posthreadEvent = new (std::nothrow) COsThread();
    m_p->posthreadMonitor = new (std::nothrow) COsThread();
  }
  if (!m_p->posfileButtons || !m_p->posthreadEvent || !m_p->posthreadMonitor) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    MonitorStop(true);
    return false;
  }
  // Set before Start, as the new thread may report at once and a later assignment would wipe out
  // its status.
  m_p->eEventStatus = 11;
  if (m_p->posthreadEvent->Start("COsUsbHttps::Event", &COsUsbHttp::EventLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Start failed...");
    MonitorStop(true);
    return false;
  }
  m_p->eMonitorStatus = 11;
  if (m_p->posthreadMonitor->Start("COsUsbHttps::Monitor", &COsUsbHttp::MonitorLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Start failed...");
    MonitorStop(true);
    return false;
  }
  // A thread that ended before its first status leaves it at 11: a failed
  // start.
  const bool reported = m_p->posthreadEvent->AwaitReported([this] { return m_p->eEventStatus != 11; }) &&
                        m_p->posthreadMonitor->AwaitReported([this] { return m_p->eMonitorStatus != 11; });
  // The event thread need only have reported; the monitor thread must also have succeeded.
  if (!reported || m_p->eMonitorStatus != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "COsUsbHttps::Monitor ran into a problem...%d", (int)m_p->eMonitorStatus);
    MonitorStop(true);
    return false;
  }
  return true;
}

// The order matters: the scanner is unregistered while the connection is still open, then the
// monitor thread, the button watcher and the event thread are stopped, and only then are the
// connection, queue and objects they use released.
void COsUsbHttp::MonitorStop(bool a_blUnregister) {
  if (!m_p) return;
  // One mutex serves all objects, but it is held just for the test and set of blStop. A second
  // caller returns at once, without waiting for the first one's teardown to end.
  static std::mutex s_mutexStop;
  {
    std::lock_guard<std::mutex> guard(s_mutexStop);
    if (m_p->blStop) return;
    m_p->blStop = true;
  }
  if (!m_p->blStarted) return;
  if (a_blUnregister) DeleteApiScannerEvent(false, false, false);
  if (m_p->posthreadMonitor) m_p->posthreadMonitor->Stop(false, 70000);
  if (m_p->posfileButtons) m_p->posfileButtons->MonitorStop();
  if (m_p->posthreadEvent) m_p->posthreadEvent->Stop(false, 70000);
  UsbClose();
  {
    std::lock_guard<std::mutex> guard(m_p->mutexEvents);
    m_p->events.clear();
  }
  // The exchange takes the pointer out in one atomic step, so a later reader finds null and not a
  // deleted socket.
  delete m_p->possocket.exchange(nullptr);
  delete m_p->posfileButtons;
  m_p->posfileButtons = nullptr;
  // Waits for a MonitorUserChanged that is just signalling the monitor thread; after this it finds
  // null and skips the signal.
  std::lock_guard<std::mutex> guard(m_p->mutexThreads);
  delete m_p->posthreadEvent;
  m_p->posthreadEvent = nullptr;
  delete m_p->posthreadMonitor;
  m_p->posthreadMonitor = nullptr;
  m_p->blStarted = false;
}

// Only the exact text "true" counts as a login; anything else, null included, clears the user and
// display names.
void COsUsbHttp::MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUserName) {
  if (!m_p) return;
  const char* loggedIn = a_szLoggedIn ? a_szLoggedIn : "";
  OSLOGDBG(OS_LOG_INFO, "event>>> MonitorUserChanged(%s,%s,%s)", loggedIn, a_szSessionId ? a_szSessionId : "",
           a_szUserName ? a_szUserName : "");
  bool network = false;
  {
    std::lock_guard<std::mutex> guard(m_p->mutexUser);
    COsString::SStrCpy(m_p->szLoggedIn, sizeof m_p->szLoggedIn, loggedIn);
    COsString::SStrCpy(m_p->szSessionId, sizeof m_p->szSessionId, a_szSessionId ? a_szSessionId : "");
    if (strcmp(loggedIn, "true") == 0) {
      COsString::SStrCpy(m_p->szUserName, sizeof m_p->szUserName, a_szUserName ? a_szUserName : "");
      COsString::SStrCpy(m_p->szDisplayString, sizeof m_p->szDisplayString, m_p->szUserName);
      if (OsUsbHttpCfg(OS_CFGTAG_FORCE_HTTPEVENTADDHOSTNAME, 0)) AppendHostName();
    } else {
      m_p->szUserName[0] = 0;
      m_p->szDisplayString[0] = 0;
      // Noted under the lock and acted on after its release, so that no request to the scanner is
      // made while mutexUser is held.
      network = m_p->blNetwork;
    }
  }
  if (network && m_p->blStarted) {
    COsTime::Sleep(100, __FILE__, __LINE__);
    DeleteApiScannerEvent(false, true, true);
  }
  // The flag is set before the signal, so the monitor thread finds it when it wakes.
  m_p->blRegister = true;
  std::lock_guard<std::mutex> guard(m_p->mutexThreads);
  if (m_p->posthreadMonitor) m_p->posthreadMonitor->SetEvent(1);
}

// Turns "ann" on host "pc1" into "ann - pc1". The caller holds mutexUser.
void COsUsbHttp::AppendHostName() {
  char host[256] = "";
  // A host name that is cut short may come without a terminator; the last byte, zeroed above and
  // kept out of the size, supplies it.
  gethostname(host, sizeof host - 1);
  COsString::SStrCat(m_p->szDisplayString, sizeof m_p->szDisplayString, " - ");
  COsString::SStrCat(m_p->szDisplayString, sizeof m_p->szDisplayString, host);
}

// The thread object is the entry's argument and carries the channel object given to Start. Exit is
// called even when there is no channel object.
void* COsUsbHttp::MonitorLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  if (!thread) return nullptr;
  if (COsUsbHttp* self = static_cast<COsUsbHttp*>(thread->GetArg())) self->Monitor(thread);
  thread->Exit();
  return nullptr;
}

void* COsUsbHttp::EventLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  if (!thread) return nullptr;
  if (COsUsbHttp* self = static_cast<COsUsbHttp*>(thread->GetArg())) self->Event(thread);
  thread->Exit();
  return nullptr;
}

// blStop ends both threads, while a command on the thread object ends just that one. With a null
// thread only blStop counts.
bool COsUsbHttp::Stopping(COsThread* a_posthread) const {
  return m_p->blStop || (a_posthread && a_posthread->GetCommand() != OS_THREADCMD_NONE);
}

// A wait on the thread's event, which a user change ends early; false when
// the channel is to end.
bool COsUsbHttp::WaitOn(COsThread* a_posthread, int a_iMs) {
  // With zero or less there is no wait, only the stop test.
  if (a_iMs > 0) a_posthread->WaitForEvent(a_iMs, __FILE__, __LINE__);
  return !Stopping(a_posthread);
}

// The entry is queued before the event thread is signalled, so the thread finds it on waking.
// Signalling after the lock is released lets it take the mutex at once. Null text is queued as
// empty.
void COsUsbHttp::QueueEvent(long a_lHttpStatus, const char* a_szText) {
  {
    std::lock_guard<std::mutex> guard(m_p->mutexEvents);
    m_p->events.push_back({a_lHttpStatus, a_szText ? a_szText : ""});
  }
  if (m_p->posthreadEvent) m_p->posthreadEvent->SetEvent(1);
}
