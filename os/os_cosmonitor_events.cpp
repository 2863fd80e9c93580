// The service's road from a source's report that a scanner came or went to
// its state: the connected-device list in wire order, the per-model
// ".pnp.list" files, and the per-device caches; and the service's own
// client callback that creates and deletes the caches.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <deque>
#include <new>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitorcache.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbmonitor.h"
#include "os/os_cosusbpnplist.h"

namespace {

// One "<device>" element of the pnplist form; empty for a record the list
// files leave out.
std::string EntryOf(const OsUsbFind& a_record) {
  // EntryText gets the address of a local copy, so the caller's const record stays as it was
  // whatever happens to the one passed in.
  OsUsbFind copy = a_record;
  return COsDeviceList::EntryText(&copy, true);
}

// The event name sits directly between its tags because MonitorCallback searches for that exact
// run of characters: a_szEvent "connected" gives "<event>connected</event>". The entry goes in
// unescaped, since it is already markup.
std::string EventText(const char* a_szEvent, const std::string& a_entry) {
  return std::string("<callback>\n\t<event>") + a_szEvent + "</event>\n\t" + a_entry + "\n</callback>";
}

// The wire's place in the connected-device list: USB first, then ether,
// wifi, and everything else.
int WireRank(EOSUSBWIRE a_eosusbwire) {
  // The numbers matter only by their order, which InsertConnected compares. Unlisted wire values
  // share rank 3 and keep their order of arrival among themselves.
  switch (a_eosusbwire) {
    case OS_USBWIRE_USB: return 0;
    case OS_USBWIRE_ETHER: return 1;
    case OS_USBWIRE_WIFI: return 2;
    default: return 3;
  }
}

// The cast turns a negative wire value into a very large one, so a single comparison rejects both
// ends of the range before the table is indexed; a rejected value gives an empty name.
const char* WireName(EOSUSBWIRE a_eosusbwire) {
  return (unsigned)a_eosusbwire < OS_USBPIPE_LAST ? s_aosusblookupwire[a_eosusbwire].szName : "";
}

// CacheAdd and CacheRemove call it for USB and network records alike, so the word "mdns" in the
// line does not tell which source reported the scanner; the wire name does.
void LogRecord(const char* a_szWhat, const OsUsbFind& a_r) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns %s %s index=%u desc=%s %04x/%04x sn=%s %s ip=%s", a_szWhat,
           WireName(a_r.eosusbwire), a_r.uAdapterIndex, a_r.szDescription, (unsigned)a_r.lVid, (unsigned)a_r.lPid,
           a_r.szSerialNumber, a_r.szDeviceFriendlyName, a_r.szIpv4);
}

}  // namespace

// Builds the event text and hands it to the client callback on the calling thread; without a
// callback it does nothing. The text belongs to a local string, so a callback that needs it after
// returning has to copy it.
void COsMonitor::Notify(const char* a_szEvent, const OsUsbFind& a_record) {
  if (!m_pfnCallback) return;
  std::string text = EventText(a_szEvent, EntryOf(a_record));
  OSLOGDBG(OS_LOG_INFO, "event>>> %s", text.c_str());
  m_pfnCallback(text.c_str(), const_cast<void*>(m_pvArgument));
}

// Entry point for USB reports. The scratch record receives the listed form of the device from
// UsbAdded or UsbRemoved, which is what the client is told about, rather than the raw report. It
// is owned here and deleted after the switch, so the handlers may return early without freeing it.
// m_blStop is tested once, on entry.
void COsMonitor::CallbackUsb(OsUsbFind* a_posusbfind) {
  if (m_blStop || !a_posusbfind) return;
  OsUsbFind* scratch = new (std::nothrow) OsUsbFind();
  if (!scratch) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemQuickAlloc failed...");
    return;
  }
  switch (a_posusbfind->eosusbmonitoraction) {
    case OS_USBMONITORACTION_ADDED:
      UsbAdded(a_posusbfind, scratch);
      break;
    case OS_USBMONITORACTION_REMOVED:
      UsbRemoved(a_posusbfind, scratch);
      break;
    default:
      printf("\r\n*** USB Event: %d\r\n", (int)a_posusbfind->eosusbmonitoraction);
      fflush(stdout);
      break;
  }
  delete scratch;
}

// An arrival goes one of three ways: already listed, so nothing is announced; newly listed through
// a filter, so it is announced; or refused by CacheAdd, which in service mode may still earn it a
// cache for its buttons. An empty filter list, or a ForceProbe of 0 for the model's folder, ends
// it at once.
void COsMonitor::UsbAdded(OsUsbFind* a_posusbfind, OsUsbFind* a_pscratch) {
  if (m_poslistFilter->LinkIsEmpty() || GetForceProbe(a_posusbfind->szFolder) == 0) return;
  bool known = false;
  if (CacheAdd(a_posusbfind, a_pscratch, &known)) {
    if (known) return;
    // Filter mode skips the client callback but still reaches PrintEvent, so the two outputs are
    // controlled separately.
    if (m_eosusbmonitormode != OS_USBMONITORMODE_FILTER) Notify("connected", *a_pscratch);
    PrintEvent("USB Add", a_pscratch);
    return;
  }
  // Reached on any false result from CacheAdd, a failed insertion included, not just when no
  // filter matches. Only service mode with a supported list goes on.
  if (m_eosusbmonitormode != OS_USBMONITORMODE_SERVICE || !m_poslistSupported) return;
  OsUsbFind* supported = m_poslistSupported->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, true, true);
  // The list is unlocked whether or not a record was found, as after the other FindAndLock calls
  // here. From this point the pointer serves as a yes or no and for the log, and is not followed.
  m_poslistSupported->LinkUnlock();
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> DeviceConfig finding=%p", (void*)supported);
  if (!supported) return;
  // Supported but named by no filter: button monitoring only, no list
  // file and no client callback.
  a_posusbfind->u8ConfigOnly = 1;
  OsUsbFind copy = *a_posusbfind;
  // The entry text is what DeleteConfigOnlyCache later matches on. Both places set blComplete
  // before calling EntryOf, so the text is built the same way on arrival and on removal; changing
  // one alone could leave the cache behind.
  copy.blComplete = true;
  std::string entry = EntryOf(copy);
  OsMonitorUser who;
  CopyUser(&who);
  // The two null arguments stand where EventConnected passes EventSendMonitoringLaunchpad and its
  // monitor, so a configuration-only cache has no way to trigger the monitoring event.
  if (!m_poscachemgr ||
      !m_poscachemgr->New(true, true, entry.c_str(), who.szLoggedIn, who.szSessionId, who.szUser, nullptr, nullptr))
    OSLOG(OS_LOG_ERROR, "usbpnp>>> New failed...");
}

void COsMonitor::UsbRemoved(OsUsbFind* a_posusbfind, OsUsbFind* a_pscratch) {
  if (m_poslistFilter->LinkIsEmpty()) return;
  if (a_posusbfind->u8ConfigOnly) {
    DeleteConfigOnlyCache(*a_posusbfind);
    return;
  }
  // The listed record has to be copied before CacheRemove takes it off the list, because the event
  // and the printout describe that record and not the source's report.
  if (TakeConnected(a_posusbfind, a_pscratch)) {
    Notify("disconnected", *a_pscratch);
    PrintEvent("USB Remove", a_pscratch);
  } else {
    // The USB source never carries the configuration-only mark that the
    // arrival set on its own copy: a device that is not listed may be one
    // that only has a cache.
    DeleteConfigOnlyCache(*a_posusbfind);
  }
  // Runs for unlisted devices too, so the matching filter's time stamp is refreshed and the list
  // files are brought up to date even when no event was sent.
  CacheRemove(a_posusbfind);
}

void COsMonitor::DeleteConfigOnlyCache(const OsUsbFind& a_record) {
  OsUsbFind copy = a_record;
  copy.blComplete = true;
  if (m_poscachemgr) m_poscachemgr->DeleteMatching(EntryOf(copy).c_str());
}

// A copy of the listed record of the device; false when it is not listed.
bool COsMonitor::TakeConnected(OsUsbFind* a_posusbfind, OsUsbFind* a_pcopy) {
  // Despite its name the method leaves the record on the list; unlinking is CacheRemove's work.
  // The copy is made while the list is still held, since the pointer must not be followed after
  // the unlock. a_pcopy is untouched when the device is not listed.
  OsUsbFind* listed = m_poslistConnected->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, false, false);
  if (listed) *a_pcopy = *listed;
  m_poslistConnected->LinkUnlock();
  return listed != nullptr;
}

// The network counterpart of CallbackUsb. It has no ForceProbe test and no configuration-only
// fallback, and a removal of a device that is not listed ends without reaching CacheRemove.
void COsMonitor::CallbackDns(OsUsbFind* a_posusbfind) {
  if (m_blStop || !a_posusbfind) return;
  OsUsbFind* scratch = new (std::nothrow) OsUsbFind();
  if (!scratch) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemQuickAlloc failed...");
    return;
  }
  bool known = false;
  switch (a_posusbfind->eosusbmonitoraction) {
    case OS_USBMONITORACTION_ADDED:
      // The order of the tests matters: CacheAdd fills known, so known can be read only after it.
      // Leaving by break rather than return lets the scratch record be deleted below the switch.
      if (m_poslistFilter->LinkIsEmpty() || !CacheAdd(a_posusbfind, scratch, &known) || known) break;
      if (m_eosusbmonitormode != OS_USBMONITORMODE_FILTER) Notify("connected", *scratch);
      PrintEvent("NET Add", scratch);
      break;
    case OS_USBMONITORACTION_REMOVED:
      if (m_poslistFilter->LinkIsEmpty() || !TakeConnected(a_posusbfind, scratch)) break;
      Notify("disconnected", *scratch);
      PrintEvent("NET Remove", scratch);
      CacheRemove(a_posusbfind);
      break;
    default:
      printf("\r\n*** NET Event: %d\r\n", (int)a_posusbfind->eosusbmonitoraction);
      fflush(stdout);
      break;
  }
  delete scratch;
}

// Puts a reported device on the connected list and returns true when it is listed afterwards, with
// a_pblKnown telling a repeat from a new arrival. Both output pointers may be null, as
// CacheRefresh uses it. It sends no event itself; that is left to the callers.
bool COsMonitor::CacheAdd(OsUsbFind* a_posusbfind, OsUsbFind* a_posusbfindOut, bool* a_pblKnown) {
  if (a_posusbfindOut) memset(a_posusbfindOut, 0, sizeof *a_posusbfindOut);
  if (a_pblKnown) *a_pblKnown = false;
  OsUsbFind* listed = m_poslistConnected->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, false, false);
  if (listed) {
    if (a_posusbfindOut) *a_posusbfindOut = *listed;
    if (a_pblKnown) *a_pblKnown = true;
    // A repeated report shows that the device is present, so its surprise-removal mark is cleared
    // on the listed record itself, which is why this comes before the unlock.
    COsDeviceList::SetSurpriseRemoval(listed, false);
    m_poslistConnected->LinkUnlock();
    return true;
  }
  m_poslistConnected->LinkUnlock();
  // Must run before the insertion: it searches the connected list for the same scanner on another
  // wire, and once the new record is listed the search could meet that one instead.
  CloseWorseWire(a_posusbfind);
  OsUsbFind copy = *a_posusbfind;
  // With an empty filter list the report itself becomes the record and nothing is refused.
  // UsbAdded and CallbackDns turn that case away beforehand, so it matters for CacheRefresh. With
  // filters, the matching filter is the base and Update lays the report over it.
  if (!m_poslistFilter->LinkIsEmpty()) {
    OsUsbFind* filter = m_poslistFilter->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, false, false);
    if (filter) {
      copy = *filter;
      filter->lTimeSeen = (int64_t)COsTime::GetTimeStamp();
    }
    m_poslistFilter->LinkUnlock();
    if (!filter) {
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> no match for: %04x/%04x/%s", (unsigned)a_posusbfind->lVid,
               (unsigned)a_posusbfind->lPid, a_posusbfind->szSerialNumber);
      return false;
    }
  }
  if (!COsDeviceList::Update(&copy, a_posusbfind)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Update failed...");
    return false;
  }
  if (!InsertConnected(&copy)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> LinkCreate failed...");
    return false;
  }
  UpdatePnpListFiles(&copy);
  LogRecord("add", copy);
  if (a_posusbfindOut) *a_posusbfindOut = copy;
  return true;
}

// The same scanner listed on a worse wire keeps its record, but its button
// monitoring goes to the better wire.
void COsMonitor::CloseWorseWire(OsUsbFind* a_posusbfind) {
  OsUsbFind other;
  OsUsbFind* listed = m_poslistConnected->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, true, false);
  // A lower wire value counts as better here. The raw enum values are compared, not WireRank. The
  // listed record is copied under the hold because the cache walk below runs after the list has
  // been unlocked.
  bool worse = listed && a_posusbfind->eosusbwire < listed->eosusbwire;
  if (worse) other = *listed;
  m_poslistConnected->LinkUnlock();
  if (!worse || !m_poscachemgr) return;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> closing buttons for a better wire: (%d < %d) (%x/%x == %x/%x) (%s == %s)",
           (int)a_posusbfind->eosusbwire, (int)other.eosusbwire, (unsigned)a_posusbfind->lVid,
           (unsigned)a_posusbfind->lPid, (unsigned)other.lVid, (unsigned)other.lPid, a_posusbfind->szSerialNumber,
           other.szSerialNumber);
  // Each cache is offered the old record and decides for itself whether it is concerned. The
  // manager stays locked from the first cache to the last, so none can be deleted during the walk.
  for (COsMonitorCache* cache = m_poscachemgr->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__); cache;
       cache = m_poscachemgr->GetNext())
    cache->CleanupButtonMonitoring(&other);
  m_poscachemgr->Unlock();
}

// At the record's wire position: USB at the head, ether before the first
// wifi or other record, wifi before the first other record, the rest at
// the end.  The walk and the insertion hold the list once.
bool COsMonitor::InsertConnected(OsUsbFind* a_posusbfind) {
  int rank = WireRank(a_posusbfind->eosusbwire);
  OsUsbFind* previous = nullptr;
  OsUsbFind* record = m_poslistConnected->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  if (rank == 0) return m_poslistConnected->LinkCreate(a_posusbfind, nullptr, true);
  for (; record; previous = record, record = m_poslistConnected->LinkGetNext(record)) {
    // Stops at the first record of a higher rank and inserts after the one before it. With ranks
    // 0, 1, 2, 3 listed, a new wifi record (2) passes the first three and stops at 3, so it
    // follows the existing wifi record. With no previous record it becomes the head. Rank 3 never
    // stops and goes to the end.
    if (rank < 3 && WireRank(record->eosusbwire) > rank)
      return previous ? m_poslistConnected->LinkCreate(a_posusbfind, previous, false)
                      : m_poslistConnected->LinkCreate(a_posusbfind, nullptr, true);
  }
  m_poslistConnected->LinkUnlock();
  return m_poslistConnected->LinkCreate(a_posusbfind);
}

void COsMonitor::CacheRemove(OsUsbFind* a_posusbfind) {
  LogRecord("remove", *a_posusbfind);
  if (!m_poslistFilter->LinkIsEmpty()) {
    OsUsbFind* filter = m_poslistFilter->FindAndLock(__FUNCTION__, __FILE__, __LINE__, a_posusbfind, false, false);
    if (filter) filter->lTimeSeen = (int64_t)COsTime::GetTimeStamp();
    m_poslistFilter->LinkUnlock();
  }
  m_poslistConnected->LinkRemove(a_posusbfind, true);
  // Null asks for the files of all recorded models, whereas CacheAdd passes its record and touches
  // only that model's file. The files must be written after LinkRemove or they would still name
  // the device.
  if (!a_posusbfind->u8ConfigOnly) UpdatePnpListFiles(nullptr);
}

bool COsMonitor::UpdatePnpListFiles(OsUsbFind* a_posusbfind) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> UpdatePnpListFiles()");
  // RecordFolder fills the table from the front, so the first empty slot ends it. Names are
  // compared without case here but with case there, so two spellings of one folder would both be
  // written.
  for (int i = 0; i < kFolderTableSize && m_aszFolders[i][0]; ++i) {
    const char* folder = m_aszFolders[i];
    if (a_posusbfind && strcasecmp(folder, a_posusbfind->szFolder) != 0) continue;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> UpdatePnpListFiles(%s,%s)", folder, a_posusbfind ? a_posusbfind->szFolder : "");
    OsUsbFind model = {};
    COsString::SStrCpy(model.szFolder, sizeof model.szFolder, folder);
    std::string name = std::string(folder) + ".pnp.list";
    COsDeviceList::UpdateFile(name.c_str(), m_poslistConnected, &model, nullptr, m_poslistFilter, false, false,
                              __FUNCTION__, __LINE__);
  }
  return true;
}

bool COsMonitor::CacheRefresh() {
  // Rebuilds the connected list from a fresh snapshot without sending events. The list is emptied
  // first because CacheAdd would otherwise treat the devices as known and skip the filter match.
  // No snapshot counts as success and leaves the list empty.
  m_poslistConnected->LinkRemoveAll();
  COsDeviceList* snapshot = MonitorGetSnapshot(false, false, OS_USBWIRE_UNDEFINED);
  if (!snapshot) return true;
  OsUsbFind* record = snapshot->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  // The records are copied out so that the snapshot can be unlocked and deleted before CacheAdd
  // starts taking the monitor's own list locks.
  std::deque<OsUsbFind> records;
  for (; record; record = snapshot->LinkGetNext(record)) records.push_back(*record);
  snapshot->LinkUnlock();
  delete snapshot;
  for (OsUsbFind& r : records) CacheAdd(&r, nullptr, nullptr);
  return true;
}

int COsMonitor::MonitorCallback(const char* a_szText) {
  if (!a_szText) return 0;
  // Including the opening tag keeps the first two tests apart: "disconnected</event>" contains
  // "connected</event>", but not "<event>connected</event>".
  if (strstr(a_szText, "<event>connected</event>"))
    EventConnected(a_szText);
  else if (strstr(a_szText, "<event>disconnected</event>"))
    EventDisconnected(a_szText);
  else if (strstr(a_szText, "<event>button</event>"))
    EventButton(a_szText);
  else
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Urecognized event: <%s>", a_szText);
  return 0;
}

int COsMonitor::EventConnected(const char* a_szText) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> EventConnect <%s>", a_szText);
  char folder[64];
  OsUsbElement(a_szText, "folder", folder);
  if (GetForceProbe(folder) == 0) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice is ignoring this scanner: ForceProbe=0 in <%s>", folder);
    return 0;
  }
  OsMonitorUser who;
  CopyUser(&who);
  // Here the cache does get the launchpad and this monitor, unlike the configuration-only one. The
  // monitor therefore has to outlive any cache that may still call it.
  if (!m_poscachemgr || !m_poscachemgr->New(true, true, a_szText, who.szLoggedIn, who.szSessionId, who.szUser,
                                            &COsMonitor::EventSendMonitoringLaunchpad, this))
    OSLOG(OS_LOG_ERROR, "usbpnp>>> New failed...");
  return 0;
}

int COsMonitor::EventDisconnected(const char* a_szText) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> EventDisconnect <%s>", a_szText);
  // The element is at most the text it is in.
  std::vector<char> device(strlen(a_szText ? a_szText : "") + 1);
  OsUsbElement(a_szText, "device", device.data(), device.size(), false);
  // Found and unlinked under one hold, so two removals of one scanner
  // cannot both destroy its cache.
  if (m_poscachemgr) m_poscachemgr->DeleteMatching(device.data());
  return 0;
}

int COsMonitor::EventButton(const char* a_szText) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> EventButton <%s>", a_szText);
  return 0;
}

int COsMonitor::EventSendMonitoring() {
  // The atomic exchange lets one caller through, however many caches report. The flag is set
  // before the mode is tested, so the first call uses it up even when no event is sent.
  if (m_blMonitoringSent.exchange(true)) return 0;
  OSLOGDBG(OS_LOG_INFO, "event>>> COsMonitor::MonitorNewPnpListRegistercallback: monitoring callback sent...");
  if (m_eosusbmonitormode != OS_USBMONITORMODE_CALLBACK || !m_pfnCallback) return 0;
  std::string text = "<callback><event>monitoring</event><username>";
  OsDeviceListAppendXmlText(&text, UserName().c_str(), true);
  text += "</username></callback>";
  OSLOGDBG(OS_LOG_INFO, "event>>> %s", text.c_str());
  m_pfnCallback(text.c_str(), const_cast<void*>(m_pvArgument));
  return 0;
}

// Static form of EventSendMonitoring, with the monitor travelling as the void pointer that
// EventConnected gave to New.
EOSSTS COsMonitor::EventSendMonitoringLaunchpad(void* a_pvMonitor) {
  if (a_pvMonitor) static_cast<COsMonitor*>(a_pvMonitor)->EventSendMonitoring();
  return OS_STS_SUCCESS;
}

void COsMonitor::MonitorUserChanged(const char* a_szLoggedIn, const char* a_szSessionId, const char* a_szUser) {
  OsMonitorUser who;
  {
    // The three fields change together under the mutex. The block ends before CopyUser and the
    // cache walk, so the user lock is not held while the caches are being called.
    std::lock_guard<std::mutex> guard(m_mutexUser);
    // Just the exact text "true" counts as logged in; null, "TRUE" or "1" are stored as "false".
    COsString::SStrCpy(m_szLoggedIn, sizeof m_szLoggedIn,
                       a_szLoggedIn && !strcmp(a_szLoggedIn, "true") ? "true" : "false");
    COsString::SStrPrintf(m_szSessionId, sizeof m_szSessionId, "%s", a_szSessionId ? a_szSessionId : "");
    COsString::SStrPrintf(m_szUser, sizeof m_szUser, "%s", a_szUser ? a_szUser : "");
  }
  CopyUser(&who);
  if (!m_poscachemgr) return;
  for (COsMonitorCache* cache = m_poscachemgr->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__); cache;
       cache = m_poscachemgr->GetNext())
    cache->MonitorUserChanged(who.szLoggedIn, who.szSessionId, who.szUser);
  m_poscachemgr->Unlock();
}
