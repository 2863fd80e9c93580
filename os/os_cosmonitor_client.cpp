// A client monitor's view of the scanner service: the lists-folder
// watcher's changes (the model's ".pnp.list" and ".events") and the legacy
// shared "pnp.list" turned into callback texts for the client, and PnP
// callback records for a device library.
#include <strings.h>

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_cosfile.h"
#include "os/os_cosjson.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbnewpnplist.h"
#include "os/os_cosusbpnplist.h"

namespace {

// The PnP callback record is built as raw bytes, so these offsets are its whole layout. The owner
// pointer at 392 takes eight bytes and ends exactly at 400; moving an offset or shrinking the size
// would make CallPnp write past its buffer.
const int kPnpRecordSize = 400;
const size_t kEventOffset = 368;
const size_t kOwnerOffset = 392;

// Outside text as element content: a CDATA section (split at "]]>"), or
// the text with what would be markup wrapped the same way.
std::string Cdata(const char* a_szText) {
  std::string text;
  OsDeviceListAppendXmlText(&text, a_szText, true);
  return text;
}

std::string Text(const char* a_szText) {
  std::string text;
  OsDeviceListAppendXmlText(&text, a_szText, false);
  return text;
}

// The content goes in as it stands. Outside text must come through Cdata or Text first, while
// ready markup, such as a device's own elements, is passed directly.
std::string Element(const char* a_szName, const std::string& a_content) {
  return std::string("<") + a_szName + ">" + a_content + "</" + a_szName + ">";
}

// The leading decimal digits of an "Event"; 0 when there are none.
long ButtonNumber(const char* a_szEvent) {
  // "12" gives 12 and "monitoring" gives 0. A plain "0" also gives 0, so NewPnpListEvent reports
  // it as a named event and not as a button.
  if (!isdigit((unsigned char)a_szEvent[0])) return 0;
  return strtol(a_szEvent, nullptr, 10);
}

void Lower(char* a_sz) {
  for (; *a_sz; ++a_sz) *a_sz = (char)tolower((unsigned char)*a_sz);
}

std::string ServiceFile(unsigned int a_u32Root, const char* a_szFolder, const std::string& a_name) {
  char folder[512];
  OsUsbServiceFolder(folder, sizeof folder, a_u32Root, a_szFolder);
  return std::string(folder) + "/" + a_name;
}

std::string ModelFile(unsigned int a_u32Root, const char* a_szFolder, const char* a_szSuffix) {
  return ServiceFile(a_u32Root, a_szFolder,
                     std::string(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL)) + a_szSuffix);
}

// The third line of user.list, the user logged on at the desktop.
std::string UserOfUserList() {
  std::string path = ServiceFile(OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists", "user.list");
  char* text = nullptr;
  unsigned long length = 0;
  std::string user;
  // A file that can't be read, or one with fewer than three lines, yields an empty user name and
  // no error.
  if (COsFile::ReadFile(path.c_str(), &text, true, 0, &length, -1) == OS_STS_SUCCESS && text) {
    std::string all(text, length);
    int line = 0;
    size_t at = 0;
    // Two line breaks are stepped over to reach the third line. A run of CR and LF characters
    // counts as one break, so for "yes\r\n1\r\nbob\r\n" the position moves to "1", then to "bob".
    // Empty lines are therefore not counted.
    while (line < 2 && at != std::string::npos) {
      at = all.find_first_of("\r\n", at);
      if (at != std::string::npos) at = all.find_first_not_of("\r\n", at);
      ++line;
    }
    // When the third line has no line break after it, the search gives npos and the length becomes
    // huge; substr cuts it to the rest of the text.
    if (at != std::string::npos) user = all.substr(at, all.find_first_of("\r\n", at) - at);
  }
  OsMemFree(text);
  return user;
}

}  // namespace

// The three texts are copied under one lock, so the caller gets a set that no SetUserName call
// changes halfway through.
void COsMonitor::CopyUser(OsMonitorUser* a_puser) {
  std::lock_guard<std::mutex> guard(m_mutexUser);
  memcpy(a_puser->szLoggedIn, m_szLoggedIn, sizeof m_szLoggedIn);
  memcpy(a_puser->szSessionId, m_szSessionId, sizeof m_szSessionId);
  memcpy(a_puser->szUser, m_szUser, sizeof m_szUser);
}

void COsMonitor::SetUserName(const char* a_szUser) {
  std::lock_guard<std::mutex> guard(m_mutexUser);
  // The name goes through "%s" so that a percent sign in it is not taken as a format. A name
  // longer than the field is cut.
  COsString::SStrPrintf(m_szUser, sizeof m_szUser, "%s", a_szUser);
}

// Returns a copy made while the lock is held; a pointer to m_szUser could be read while another
// thread rewrites it.
std::string COsMonitor::UserName() {
  std::lock_guard<std::mutex> guard(m_mutexUser);
  return m_szUser;
}

// Logs the text even when the client gave no callback. The string belongs to this call, so the
// pointer handed to the client is good only until the callback returns.
void COsMonitor::CallClient(const std::string& a_text) {
  OSLOGDBG(OS_LOG_DEVICE, "<DEV2DRV>%s</DEV2DRV>", a_text.c_str());
  if (!m_pfnCallback) return;
  OSLOGDBG(OS_LOG_INFO, "event>>> %s", a_text.c_str());
  m_pfnCallback(a_text.c_str(), const_cast<void*>(m_pvArgument));
}

// Tells a device library about a change: 1 follows a "connected" text and 2 a "disconnected" one.
// Without a procedure set through MonitorNewPnpListSetCallback it does nothing.
void COsMonitor::CallPnp(int a_iEvent) {
  if (!m_pfnConnectionChanged) return;
  // The record lives on the stack and starts zeroed, so bytes not filled below read as zero. The
  // procedure must copy what it wants to keep, since the record is gone after the call.
  alignas(8) unsigned char record[kPnpRecordSize] = {};
  uint64_t size = kPnpRecordSize;
  uint32_t zero = 0, two = 2, event = (uint32_t)a_iEvent;
  uint64_t argument = (uint64_t)(uintptr_t)m_pvConnectionChanged, owner = (uint64_t)(uintptr_t)m_posusbOwner;
  memcpy(record, &size, 8);
  memcpy(record + 8, &zero, 4);
  memcpy(record + 12, &two, 4);
  memcpy(record + 16, &argument, 8);
  memcpy(record + kEventOffset, &event, 4);
  memcpy(record + kOwnerOffset, &owner, 8);
  m_pfnConnectionChanged(record);
}

// Entry point of the lists-folder watcher. A text is the content of an event; null means that the
// device list changed and has to be polled.
EOSSTS COsMonitor::MonitorNewPnpListRegistercallback(const char* a_szText) {
  if (m_blStop) return OS_STS_FAIL;
  COsSync::SpinLock(&m_pvCallbackLock);
  // The stop flag is tested again because it may have been set while this thread waited for the
  // lock. The client's callbacks run with the lock held, so reports from this path come one after
  // another.
  if (!m_blStop) {
    if (a_szText)
      NewPnpListEvent(a_szText);
    else
      NewPnpListChange();
  }
  COsSync::SpinUnlock(&m_pvCallbackLock);
  return OS_STS_SUCCESS;
}

// Turns one event JSON into a callback text. The event is dropped when it is empty, when another
// computer owns the scanner, when the model has no connected device, or when it is older than this
// process.
void COsMonitor::NewPnpListEvent(const char* a_szText) {
  if (!a_szText[0]) {
    OSLOG(OS_LOG_ERROR, "event>>> event triggered, but no data");
    return;
  }
  if (m_blNotOwner) {
    OSLOGDBG(OS_LOG_INFO, "event>>> disabled (not owner)");
    return;
  }
  std::string list = ModelFile(OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists", ".pnp.list");
  char* listText = nullptr;
  unsigned long listLength = 0;
  COsFile::ReadFile(list.c_str(), &listText, true, 0, &listLength, 2000);
  std::string connected = listText ? std::string(listText, listLength) : std::string();
  OsMemFree(listText);
  // A list of 63 bytes or fewer is taken to hold no device, and this also covers a file that could
  // not be read. An event without a connected scanner is not passed on.
  if (connected.size() <= 63) {
    OSLOGDBG(OS_LOG_INFO, "event>>> discarded (empty pnp.list file)");
    return;
  }
  COsJson* json = new (std::nothrow) COsJson();
  if (!json) {
    OSLOG(OS_LOG_ERROR, "event>>> OsMemNew failed...");
    return;
  }
  unsigned int error = 0;
  if (!json->Load(a_szText, &error, false)) {
    OSLOG(OS_LOG_ERROR, "event>>> Load event JSON failed...%d <%s>", (int)error, a_szText);
    delete json;
    return;
  }
  char timestamp[32] = "", user[256] = "", source[64] = "", event[64] = "", owner[512] = "";
  json->Get("timestamp", timestamp, sizeof timestamp, nullptr, false, nullptr);
  // The stored name is replaced only when the event carries one; otherwise the callback below uses
  // the user last heard of.
  if (json->Get("username", user, sizeof user, nullptr, false, nullptr)) SetUserName(user);
  json->Get("Source", source, sizeof source, nullptr, false, nullptr);
  json->Get("Event", event, sizeof event, nullptr, false, nullptr);
  json->Get("owner", owner, sizeof owner, nullptr, false, nullptr);
  delete json;
  // Lower case lets the comparison with "monitoring" and the texts sent to the client be
  // independent of how the writer spelled them.
  Lower(source);
  Lower(event);
  unsigned long long started = COsThread::GetProcessStartTime(0);
  unsigned long long eventTime = strtoull(timestamp, nullptr, 10);
  // The "monitoring" event gets the process's own start time, so the age test below does not drop
  // it. Another event that arrives before it makes the monitor send the "monitoring" callback
  // first.
  if (!strcmp(event, "monitoring")) {
    m_blMonitoringSeen = true;
    eventTime = started;
  } else if (!m_blMonitoringSeen) {
    EventSendMonitoring();
  }
  long grace = OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_BUTTONEVENTGRACEPERIOD);
  // With a start time of 1000 and a grace of 60, an event stamped 950 passes (1000 is not above
  // 1010) and one stamped 900 is old (1000 is above 960). The old one is still accepted when the
  // clock now reads less than 1000, because the clock was then set back and the stamps can't be
  // compared. A missing timestamp counts as 0.
  if (started > eventTime + (unsigned long long)grace) {
    if ((unsigned long long)COsTime::GetTimeStamp() >= started) {
      OSLOGDBG(OS_LOG_INFO, "eventp>>> We spotted an event older than our process, skipping it...");
      return;
    }
    OSLOGDBG(OS_LOG_INFO,
             "event>>> We spotted an event older than our process, but the current time is less than our process "
             "start time, so we're accepting the event...");
  }
  long button = ButtonNumber(event);
  std::string text;
  // A numbered event becomes a "button" callback with owner and source. Other events keep their
  // own name, and their source element is left out when empty.
  if (button != 0) {
    text = "<callback><event>button</event>" + Element("username", Cdata(UserName().c_str())) +
           Element("owner", Cdata(owner)) + Element("source", Text(source)) +
           Element("button", std::to_string(button)) + "</callback>";
  } else {
    text = "<callback>" + Element("event", Text(event)) + Element("username", Cdata(UserName().c_str())) +
           (source[0] ? Element("source", Text(source)) : std::string()) + "</callback>";
  }
  CallClient(text);
  if (m_blButtons && OsUsbIsServiceProcess()) StartButtonProgram(event, connected);
}

// The pressed button's program, once a cache of the scanner was found and
// its button file named the button.
static void SpawnFound(bool a_blCache, bool a_blButton, const char* a_szButton) {
  // A missing cache and a missing button are logged apart, so the log tells whether the scanner or
  // its button entry was not found.
  if (!a_blCache)
    OSLOG(OS_LOG_ERROR, "usbpnp>>> device for button not found...");
  else if (!a_blButton)
    OSLOG(OS_LOG_ERROR, "usbpnp>>> button not found...");
  else
    COsMonitorCache::Spawn(a_szButton, 0);
}

// The scanner service running a client itself starts the pressed button's
// program through the cache of the model's connected device.
void COsMonitor::StartButtonProgram(const char* a_szEvent, const std::string& a_connected) {
  std::string press = Element("buttonnumber", Text(a_szEvent));
  const char* model = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
  char button[2048] = "";
  bool found = false, matched = false;
  if (m_poscachemgr) {
    // The first cache whose folder equals the model, ignoring case, decides the outcome. The
    // search ends there even if that cache has no such button, and the fallback below is then
    // skipped as well.
    for (COsMonitorCache* cache = m_poscachemgr->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__);
         cache && !matched; cache = m_poscachemgr->GetNext()) {
      char folder[64];
      OsUsbElement(cache->GetRecord(), "folder", folder);
      if (strcasecmp(folder, model) != 0) continue;
      matched = true;
      found = cache->ButtonFind(press.c_str(), button, sizeof button);
    }
    m_poscachemgr->Unlock();
  }
  if (!matched) {
    // No cache of its own: one over the model's connected device does.
    char device[4096];
    if (OsUsbElement(a_connected.c_str(), "device", device, sizeof device, false)) {
      // This cache entry is a local object built over the connected device's elements; it serves
      // the one button lookup and goes away at the end of the block.
      COsMonitorCache entry(false, device, "", "", "", nullptr, nullptr);
      matched = true;
      found = entry.ButtonFind(press.c_str(), button, sizeof button);
    }
  }
  SpawnFound(matched, found, button);
}

void COsMonitor::SendUnregister() {
  // The client is told once per monitor. The flag is set as soon as a running installer is found,
  // even when there is no callback to call.
  if (m_blUnregistered) return;
  char online[512];
  OsUsbListsFolder(online, sizeof online);
  COsString::SStrCat(online, sizeof online, "/online");
  // While the online marker exists the service is up, so a change of the list is no sign of an
  // uninstall or install.
  if (COsFile::Exists(online)) return;
  unsigned long pid = 0;
  const char* reason = nullptr;
  if (COsUsb::IsInstallerRunning(2, &pid)) {
    OSLOGDBG(OS_LOG_INFO, "event>>> COsMonitor::MonitorNewPnpListRegistercallback: unregister/UNWISE.EXE callback sent...");
    reason = "uninstall";
  } else if (COsUsb::IsInstallerRunning(1, &pid)) {
    OSLOGDBG(OS_LOG_INFO,
             "event>>> COsMonitor::MonitorNewPnpListRegistercallback: unregister/set_up_wizard.exe callback sent...");
    reason = "install";
  }
  if (!reason) return;
  m_blUnregistered = true;
  if (!m_pfnCallback) return;
  std::string text = "<callback><event>unregister</event>" + Element("username", Cdata(UserName().c_str())) +
                     Element("reason", reason) + Element("pid", std::to_string((unsigned long long)pid)) +
                     "</callback>";
  m_pfnCallback(text.c_str(), const_cast<void*>(m_pvArgument));
}

// Fetches the changes since the last poll and reports them one by one. The unregister check comes
// first, because it must run even when there is no list object or nothing changed.
void COsMonitor::NewPnpListChange() {
  SendUnregister();
  if (!m_posusbnewpnplist) return;
  COsDeviceList* changes = m_posusbnewpnplist->Poll();
  if (!changes) return;
  // The user is refreshed before the records are reported, so that their callbacks carry the
  // present desktop user.
  SetUserName(UserOfUserList().c_str());
  // The records are copied out and the list is unlocked and deleted before reporting, since
  // reporting calls the client and may wait for network replies.
  std::deque<OsUsbFind> records;
  for (OsUsbFind* r = changes->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true); r;
       r = changes->LinkGetNext(r))
    records.push_back(*r);
  changes->LinkUnlock();
  delete changes;
  for (OsUsbFind& record : records) NewPnpListRecord(&record);
}

// Reports one added or removed device to the client and then to the device library. Records with
// another action, or without device elements, are dropped.
void COsMonitor::NewPnpListRecord(OsUsbFind* a_posusbfind) {
  OsUsbFind copy = *a_posusbfind;
  copy.blComplete = true;
  const std::string list = COsDeviceList::EntryText(&copy, false);
  // The buffer is as long as the whole entry plus its terminator, so the device element taken out
  // of it always fits.
  std::vector<char> element(list.size() + 1);
  const char* device = element.data();
  if (!OsUsbElement(list.c_str(), "device", element.data(), element.size(), false) || !device[0]) return;
  bool added = a_posusbfind->eosusbmonitoraction == OS_USBMONITORACTION_ADDED;
  // An added scanner clears an earlier refusal before the ownership is asked again. This must come
  // before the test below, or a refused client would stay silent for good. A USB scanner is not
  // asked.
  if (added) {
    m_blNotOwner = false;
    if (a_posusbfind->eosusbwire != OS_USBWIRE_USB) CheckOwner(*a_posusbfind);
  }
  if (m_blNotOwner) return;
  if (a_posusbfind->eosusbmonitoraction == OS_USBMONITORACTION_REMOVED) {
    CallClient("<callback><event>disconnected</event>" + Element("username", Cdata(UserName().c_str())) +
               Element("device", device) + "</callback>");
    CallPnp(2);
    return;
  }
  if (!added) return;
  char format[128] = "", width[16] = "", height[16] = "";
  // The panel's graphic format and size come from the model's saved inquiry file. Values that are
  // missing, or a file that can't be read or parsed, are replaced by "png", "64" and "64" in the
  // callback.
  std::string inquiry = ModelFile(OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters", ".inquiry");
  char* text = nullptr;
  unsigned long length = 0;
  if (COsFile::ReadFile(inquiry.c_str(), &text, true, 0, &length, 5000) == OS_STS_SUCCESS && text) {
    COsJson json;
    if (json.Load(text, nullptr, false)) {
      json.Get("SystemStatus.OCPGraphicFormat", format, sizeof format, nullptr, false, nullptr);
      json.Get("SystemStatus.OCPGraphicWidth", width, sizeof width, nullptr, false, nullptr);
      json.Get("SystemStatus.OCPGraphicHeight", height, sizeof height, nullptr, false, nullptr);
    }
  }
  OsMemFree(text);
  CallClient("<callback><event>connected</event>" + Element("username", Cdata(UserName().c_str())) +
             Element("ocpgraphicformat", Cdata(format[0] ? format : "png")) +
             Element("ocpgraphicwidth", Text(width[0] ? width : "64")) +
             Element("ocpgraphicheight", Text(height[0] ? height : "64")) + Element("device", device) +
             "</callback>");
  CallPnp(1);
}

// A network scanner in single-user mode that another computer owns
// refuses this one: nothing is reported until a scanner is added again.
void COsMonitor::CheckOwner(const OsUsbFind& a_record) {
  // Asks the scanner over HTTP in two steps: first whether its settings name single-user mode,
  // then whether it takes this computer's request. A step that fails leaves m_blNotOwner as the
  // caller cleared it, so an unreachable scanner is still reported.
  char address[256] = "";
  if (a_record.szHostName[0]) {
    COsDnsResolver* resolver = Resolver();
    // The host name is resolved afresh, and the recorded IPv4 address serves when there is no
    // resolver or no answer.
    if (!resolver || resolver->QueryA(a_record.szHostName, address, sizeof address) != OS_STS_SUCCESS)
      COsString::SStrCpy(address, sizeof address, a_record.szIpv4);
  } else {
    COsString::SStrCpy(address, sizeof address, a_record.szIpv4);
  }
  if (!address[0]) return;
  const char* scheme = COsCfg::TlsSecurityLevel() ? "https" : "http";
  std::string settings = std::string(scheme) + "://" + address + "/api/config/settings";
  COsSocket socket;
  char* reply = nullptr;
  unsigned long long length = 0;
  long status = 0;
  bool single = false;
  if (socket.HttpRequest(settings.c_str(), "GET", nullptr, 0, &reply, &length, 1000, nullptr, nullptr, &status) ==
          OS_STS_SUCCESS &&
      reply)
    single = strstr(reply, "\"SINGLE\"") != nullptr;
  OsMemFree(reply);
  // The second request reuses the pointer. Clearing it keeps the last OsMemFree from freeing the
  // first reply twice if that request sets no reply.
  reply = nullptr;
  if (!single) return;
  char pcid[64] = "";
  std::string pcidPath = ServiceFile(OS_CFGTAG_ROOTCOMMONDIRECTORY, "filters", "pcid.txt");
  char* text = nullptr;
  unsigned long read = 0;
  if (COsFile::ReadFile(pcidPath.c_str(), &text, true, 0, &read, -1) == OS_STS_SUCCESS && text)
    COsString::SStrPrintf(pcid, sizeof pcid, "%.63s", text);
  OsMemFree(text);
  // The id becomes part of a URL, so it may hold nothing but hexadecimal digits, hyphens and
  // braces. A file that ends in a line break fails this test, and the ownership is then not asked.
  if (!pcid[0] || strspn(pcid, "0123456789abcdefABCDEF-{}") != strlen(pcid)) return;
  std::string release = std::string(scheme) + "://" + address + "/api/scanner/event?PCID=" + pcid;
  status = 0;
  if (socket.HttpRequest(release.c_str(), "DELETE", nullptr, 0, &reply, &length, 1000, nullptr, nullptr, &status) ==
          OS_STS_SUCCESS &&
      status == 403) {
    OSLOGDBG(OS_LOG_INFO, "event>>> disabled (not owner)");
    m_blNotOwner = true;
  }
  OsMemFree(reply);
}

EOSSTS COsMonitor::MonitorPnpListRegistercallback(COsFile* a_posfile) {
  (void)a_posfile;
  char* buffer = (char*)OsMemAlloc(65536);
  // The tests run in this order so that the poll happens only with a buffer and a list object. The
  // poll is told one byte less than was allocated.
  if (!buffer || !m_posusbpnplist || m_posusbpnplist->Poll(buffer, 65535, false, false) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...");
    OsMemFree(buffer);
    return OS_STS_FAIL;
  }
  MonitorPnpListChanges(buffer);
  OsMemFree(buffer);
  return OS_STS_SUCCESS;
}

void COsMonitor::MonitorPnpListChanges(const char* a_szChanges) {
  // The search resumes one character after the tag just handled, which is enough to find the next
  // "<device>". An entry whose element can't be taken out is skipped and the rest are still
  // handled.
  for (const char* at = strstr(a_szChanges, "<device>"); at; at = strstr(at + 1, "<device>")) {
    char device[2048];
    if (!OsUsbElement(at, "device", device, sizeof device, false)) continue;
    LegacyChange(a_szChanges, device);
  }
}

// Handles one entry of the shared list. That list covers more than this client's model, so the
// entry is first matched against the client's own filters by wire, vendor, product and serial
// number.
void COsMonitor::LegacyChange(const char* a_szChanges, const char* a_szDevice) {
  OsUsbFind key = {};
  // The first wire element found decides, and an entry that names none counts as USB.
  key.eosusbwire = strstr(a_szDevice, "<usb>")        ? OS_USBWIRE_USB
                   : strstr(a_szDevice, "<ether>")    ? OS_USBWIRE_ETHER
                   : strstr(a_szDevice, "<wifi>")     ? OS_USBWIRE_WIFI
                   : strstr(a_szDevice, "<staticip>") ? OS_USBPIPE_STATICIP
                                                      : OS_USBWIRE_USB;
  char value[16];
  OsUsbElement(a_szDevice, "vid", value);
  key.lVid = (int32_t)COsString::StrToFastHex(value);
  OsUsbElement(a_szDevice, "pid", value);
  key.lPid = (int32_t)COsString::StrToFastHex(value);
  OsUsbElement(a_szDevice, "serialnumber", key.szSerialNumber);
  OsUsbFind* filter = m_poslistFilter->FindAndLock(__FUNCTION__, __FILE__, __LINE__, &key, false, false);
  // The lock is released before the result is tested, so the pointer serves as a yes or no and
  // must not be followed from here on.
  m_poslistFilter->LinkUnlock();
  if (!filter) return;
  char pnp[16];
  OsUsbElement(a_szDevice, "pnp", pnp);
  std::string user = Cdata(UserName().c_str());
  if (!strcmp(pnp, "added")) {
    CallClient("<callback>\n\t<event>connected</event>\n\t<username>" + user + "</username>\n\t<device>\n\t\t" +
               a_szDevice + "</device>\n</callback>");
    OsMonitorUser who;
    CopyUser(&who);
    if (!m_poscachemgr ||
        !m_poscachemgr->New(true, false, a_szChanges, who.szLoggedIn, who.szSessionId, who.szUser, nullptr, nullptr)) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> New failed, skipping this item...<%s>", a_szDevice);
      return;
    }
    // An added entry may already carry a button press; it is reported after "connected" so that
    // the client knows the scanner first.
    if (!strstr(a_szDevice, "<events>")) return;
    LegacyButton(a_szDevice, user);
  } else if (!strcmp(pnp, "removed")) {
    CallClient("<callback>\n\t<event>disconnected</event>\n\t<username>" + user + "</username>\n\t<device>\n\t\t" +
               a_szDevice + "</device>\n</callback>");
    if (m_poscachemgr) m_poscachemgr->DeleteFirst();
  } else if (!strcmp(pnp, "events")) {
    LegacyButton(a_szDevice, user);
  }
}

// The user text arrives already wrapped by Cdata and goes into the callback as it is; wrapping it
// again would change the name the client reads.
void COsMonitor::LegacyButton(const char* a_szDevice, const std::string& a_user) {
  char timestamp[32];
  OsUsbElement(a_szDevice, "timestamp", timestamp);
  unsigned long long eventTime = strtoull(timestamp, nullptr, 10);
  unsigned long long started = COsThread::GetProcessStartTime(0);
  unsigned long long now = (unsigned long long)COsTime::GetTimeStamp();
  int window = (int)OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_BUTTONTIMESTAMPWINDOW);
  // The same age rule as in NewPnpListEvent, with its own window: for a start of 1000 and a window
  // of 60, stamps below 940 are old, and they are dropped unless the clock reads less than 1000.
  if (started > eventTime + (unsigned long long)window) {
    if (now >= started) {
      OSLOGDBG(OS_LOG_INFO,
               "event>>> We spotted an event older than our process, skipping it...curr=%llu process=%llu "
               "event=%llu window=%d",
               now, started, eventTime, window);
      return;
    }
    OSLOGDBG(OS_LOG_INFO,
             "event>>> We spotted an event older than our process, but the current time is less than our process "
             "start time, so we're accepting the event...curr=%llu process=%llu event=%llu window=%d",
             now, started, eventTime, window);
  }
  char number[64];
  OsUsbElement(a_szDevice, "buttonnumber", number);
  CallClient("<callback>\n\t<event>button</event>\n\t<username>" + a_user + "</username>\t<button>" + Text(number) +
             "</button>\n</callback>");
  // The callback has been sent by now. A program is started only for a monitor built with buttons,
  // in the scanner service application, and with a cache manager to search.
  if (!m_blButtons || !strstr(OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION), "vsscannerservice") ||
      !m_poscachemgr)
    return;
  std::string press = Element("buttonnumber", Text(number));
  char button[2048] = "";
  bool found = false, matched = false;
  for (COsMonitorCache* cache = m_poscachemgr->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__); cache && !matched;
       cache = m_poscachemgr->GetNext()) {
    // Here the cache itself decides whether the device entry is its own, where StartButtonProgram
    // compares model folders. The first that agrees settles the search.
    if (!cache->CheckPnpList(a_szDevice)) continue;
    matched = true;
    found = cache->ButtonFind(press.c_str(), button, sizeof button);
  }
  m_poscachemgr->Unlock();
  SpawnFound(matched, found, button);
}
