/*
 * Two watchers report changes and a separate poll turns them into device arrivals and removals.
 * MonitorStart sets up a folder monitor, whose events reach Callback, and a thread running
 * MonitorVss, which notices that the service process has gone. Both only tell the owner, through
 * Notify, that something changed. Poll reads the list file again for itself and compares it with
 * the list it kept from before. Callback and Poll remember their texts in separate members, so a
 * notification never uses up a change that Poll has yet to report.
 */
#include "os/os_cosusbnewpnplist.h"

#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"

namespace {

uint16_t SumOf(const std::string& a_text) {
  // An empty text sums to 0, the value that also stands for no list.
  return a_text.empty() ? 0 : COsMem::ChecksumInternet(a_text.data(), (int)a_text.size());
}

// A whole file, or false when it is absent or cannot be read.
bool ReadWhole(const char* a_szPath, int a_iLockTimeoutMs, std::string* a_ptext, EOSSTS* a_psts = nullptr) {
  // Cleared first, so that every false return leaves an empty text. Poll relies on this: after a
  // failed read it goes on with the empty text.
  a_ptext->clear();
  if (!COsFile::Exists(a_szPath)) return false;
  char* text = nullptr;
  unsigned long read = 0;
  EOSSTS sts = COsFile::ReadFile(a_szPath, &text, true, 0, &read, a_iLockTimeoutMs);
  if (a_psts) *a_psts = sts;
  if (sts != OS_STS_SUCCESS || !text) {
    OsMemFree(text);
    return false;
  }
  // The length comes from the read, not from a terminator, so a zero byte inside the file does not
  // cut the text short.
  a_ptext->assign(text, read);
  OsMemFree(text);
  return true;
}

bool ServiceProcessRuns() {
  return COsThread::FindProcessByName(OsUsbCfgText(OS_CFGSECTION_BRAND, OS_CFGTAG_SERVICENAME), 0, nullptr, 0,
                                      nullptr) == OS_STS_SUCCESS;
}

std::string ListsFolder(unsigned int a_u32Root) {
  char folder[512];
  OsUsbServiceFolder(folder, sizeof folder, a_u32Root, "lists");
  return folder;
}

// A copy of a list's first device marked with an action, added to a list.
void AddMarked(COsDeviceList* a_pchanges, const OsUsbFind& a_device, EOSUSBMONITORACTION a_action) {
  OsUsbFind copy = a_device;
  copy.eosusbmonitoraction = a_action;
  a_pchanges->LinkCreate(&copy);
}

// The device-list loader skips a text it does not take for a service list,
// leaving the list empty: a list cut short would read as every device
// removed.  Only a text that parses whole as a document is a list.
bool ParsesWhole(const std::string& a_text) {
  COsXml* xml = OsMemNew(COsXml);
  if (!xml) return false;
  bool whole = xml->DocumentLoad(a_text.c_str(), (int)a_text.size()) == OS_STS_SUCCESS;
  OsMemDelete(xml);
  return whole;
}

// The record is copied while the list is locked, and the unlock also runs for an empty list. After
// it the pointer is only tested against null, not followed.
bool FirstDevice(COsDeviceList* a_plist, OsUsbFind* a_pfirst) {
  OsUsbFind* first = a_plist->LinkGetFirstAndLock("COsUsbNewPnpList::Poll", __FILE__, __LINE__, true);
  if (first) *a_pfirst = *first;
  a_plist->LinkUnlock();
  return first != nullptr;
}

}  // namespace

// The owner reaches this object through the callback's own argument: it
// is not kept.
COsUsbNewPnpList::COsUsbNewPnpList(COsMonitor* /*a_posmonitor*/)
    : m_szPnpList(), m_u16ListSum(0), m_szEvents(), m_u16EventsSum(0), m_posfileMonitor(nullptr),
      m_posthread(nullptr), m_posdevicelist(nullptr), m_u16PollSum(0), m_pfnCallback(nullptr),
      m_pvCallbackArg(nullptr) {
  std::string folder = ListsFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY);
  std::string model = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL);
  // A model directory named "abc" gives "abc.pnp.list" and "abc.events" in the common lists
  // folder; the online marker below lies under the shared root instead.
  snprintf(m_szPnpList, sizeof(m_szPnpList), "%s/%s.pnp.list", folder.c_str(), model.c_str());
  snprintf(m_szEvents, sizeof(m_szEvents), "%s/%s.events", folder.c_str(), model.c_str());
  m_strOnline = ListsFolder(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED) + "/online";
}

COsUsbNewPnpList::~COsUsbNewPnpList() { MonitorStop(); }

EOSSTS COsUsbNewPnpList::MonitorStart(OsUsbNewPnpListCallback a_pfnCallback, void* a_pvArgument) {
  // The monitor pointer doubles as the running flag. Failures that end the start call MonitorStop,
  // so that a later start is not refused.
  if (m_posfileMonitor) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> pnp.list file monitor is already running...");
    return OS_STS_FAIL;
  }
  // Stored before the monitor starts, because its first event may arrive before MonitorStart
  // returns.
  m_pfnCallback = a_pfnCallback;
  m_pvCallbackArg = a_pvArgument;
  m_posfileMonitor = OsMemNew(COsFile);
  if (!m_posfileMonitor) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    MonitorStop();
    return OS_STS_FAIL;
  }
  std::string folder = ListsFolder(OS_CFGTAG_ROOTCOMMONDIRECTORY);
  COsFile::Create(folder.c_str());
  if (m_posfileMonitor->MonitorStart("COsUsbPnpList::MonitorStart(*.pnp.list/*.events)", folder.c_str(), "",
                                     CallbackLaunchpad, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
    MonitorStop();
    return OS_STS_FAIL;
  }
  m_posthread = OsMemNew(COsThread);
  // A thread that fails to start does not fail the call: folder changes are still reported, but a
  // service that dies without touching the folder goes unnoticed until the next folder event.
  if (m_posthread && m_posthread->Start("monitorvss", MonitorVssLaunchpad, this) != OS_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "usbpnp>>> monitorvss failed to start...");
  return OS_STS_SUCCESS;
}

// Each part is tested before it is stopped, so this also unwinds a start that got only halfway. It
// deletes the list Poll compares against, without a lock, so it must not overlap a Poll.
void COsUsbNewPnpList::MonitorStop() {
  if (m_posthread) {
    m_posthread->Stop(false, 70000);
    OsMemDelete(m_posthread);
  }
  if (m_posfileMonitor) {
    m_posfileMonitor->MonitorStop();
    OsMemDelete(m_posfileMonitor);
  }
  OsMemDelete(m_posdevicelist);
}

void COsUsbNewPnpList::Notify(const char* a_szText) {
  if (m_pfnCallback) m_pfnCallback(m_pvCallbackArg, a_szText);
}

void COsUsbNewPnpList::Offline() {
  m_strList.clear();
  // The exchange fetches the old sum and clears it in one step. A sum already 0 means there is no
  // list to withdraw, so repeated events while offline notify once.
  if (m_u16ListSum.exchange(0) == 0) return;
  Notify(nullptr);
}

// The service holds a lock on its online marker while it runs: an open
// refused as in use or busy, or a lock test that finds the lock, is online.
bool COsUsbNewPnpList::ServiceOnline() {
  const char* marker = m_strOnline.c_str();
  if (!COsFile::Exists(marker)) return false;
  COsFile* file = OsMemNew(COsFile);
  if (!file) return false;
  bool online = false;
  // The sleep follows only the first three tries: a marker found locked answers without further
  // delay, and an offline answer costs three sleeps.
  for (int attempt = 0; attempt < 4 && !online; ++attempt) {
    EOSSTS sts = file->OpenRegular(marker, OS_FILEACCESS_READWRITE);
    if (sts == OS_STS_FILE_IN_USE || sts == OS_STS_BUSY) {
      online = true;
    } else if (sts == OS_STS_SUCCESS) {
      // Opening the marker proves nothing where locks do not prevent an open, so the lock itself
      // is tested.
      EOSSTS lock = file->TestLock(0, 1);
      online = lock == OS_STS_FILE_IN_USE || lock == OS_STS_BUSY;
      file->Close();
    }
    if (!online && attempt < 3) COsTime::Sleep(500);
  }
  OsMemDelete(file);
  return online;
}

void COsUsbNewPnpList::Callback() {
  if (!ServiceOnline() || (!IsQuortstAsVsScannerService() && !ServiceProcessRuns())) {
    Offline();
    return;
  }
  std::string list;
  if (!ReadWhole(m_szPnpList, 10000, &list)) list.clear();
  uint16_t sum = SumOf(list);
  // The sum matters even when the texts match: MonitorVss zeroes it without touching m_strList, so
  // a service that comes back with the same list is still announced.
  if (list != m_strList || sum != m_u16ListSum) Notify(nullptr);
  m_strList = list;
  // 0 is reserved for no list, so a real text that happens to sum to 0 is stored as 1; MonitorVss
  // would otherwise skip it.
  m_u16ListSum = list.empty() ? 0 : (sum ? sum : 1);
  if (list.empty()) return;
  std::string events;
  EOSSTS sts = OS_STS_SUCCESS;
  // Forgetting the old text makes the same events count as new when the file reappears.
  if (!COsFile::Exists(m_szEvents)) {
    m_u16EventsSum = 0;
    m_strEvents.clear();
    return;
  }
  if (!ReadWhole(m_szEvents, 10000, &events, &sts)) {
    OSLOG(OS_LOG_ERROR, "event>>> OsFileReadFile failed <%s> %d (curr=%d/prev=%d)", m_szEvents, (int)sts, 0,
          (int)m_u16EventsSum);
    m_u16EventsSum = 0;
    m_strEvents.clear();
    return;
  }
  uint16_t eventsSum = SumOf(events);
  OSLOGDBG(OS_LOG_INFO, "event>>> event=<%s> (curr=%d/prev=%d)", events.c_str(), (int)eventsSum,
           (int)m_u16EventsSum);
  // An empty text is remembered but not announced. The sequence "A", empty, "A" therefore notifies
  // twice, while "A", "A" notifies once.
  if (!events.empty() && events != m_strEvents) Notify(events.c_str());
  m_u16EventsSum = eventsSum;
  m_strEvents = events;
}

EOSSTS COsUsbNewPnpList::CallbackLaunchpad(void* a_pvOsFile) {
  COsFile* file = static_cast<COsFile*>(a_pvOsFile);
  void* argument = nullptr;
  // The monitor hands over its COsFile; the argument read back from it is the object that
  // MonitorStart registered.
  if (file && file->MonitorGetInfo(nullptr, nullptr, 0, nullptr, nullptr, &argument) == OS_STS_SUCCESS && argument)
    static_cast<COsUsbNewPnpList*>(argument)->Callback();
  return OS_STS_SUCCESS;
}

void COsUsbNewPnpList::MonitorVss(COsThread* a_posthread) {
  // The wait is on the thread's own event: a halt ends it at once.
  for (;;) {
    a_posthread->WaitForEvent(1000);
    if (a_posthread->GetCommand() != OS_THREADCMD_NONE) return;
    // The sum is tested first, so no process search runs while there is no list to withdraw.
    if (m_u16ListSum == 0 || IsQuortstAsVsScannerService() || ServiceProcessRuns()) continue;
    Notify(nullptr);
    // Only the atomic sum is written on this thread; m_strList is left to the folder callback,
    // which may be using it. The zero also keeps the next rounds from notifying again.
    m_u16ListSum = 0;
  }
}

void* COsUsbNewPnpList::MonitorVssLaunchpad(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  if (thread && thread->GetArg()) static_cast<COsUsbNewPnpList*>(thread->GetArg())->MonitorVss(thread);
  return nullptr;
}

// Only the first device of each list is compared. None before and one now gives an added entry;
// one before and none now gives a removed entry; two different records give both. A stopped
// service counts as an empty list.
COsDeviceList* COsUsbNewPnpList::Poll() {
  std::string text;
  bool running = IsQuortstAsVsScannerService() || ServiceProcessRuns();
  if (running && !ReadWhole(m_szPnpList, -1, &text) && !m_posdevicelist) return nullptr;
  uint16_t sum = SumOf(text);
  // An empty text is not cut off here even when repeated, so a removal that failed for lack of
  // memory is tried again on the next poll.
  if (!text.empty() && text == m_strPoll) return nullptr;
  m_u16PollSum = sum;
  // Remembered before it is parsed, so a damaged list is logged once and not on every poll. The
  // kept device stays as it was.
  m_strPoll = text;
  if (!text.empty() && !ParsesWhole(text)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> the device list does not parse, ignored...<%s>", m_szPnpList);
    return nullptr;
  }
  COsDeviceList* fresh = OsMemNew(COsDeviceList);
  if (!fresh) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  OsUsbFind next = {};
  if (fresh->Load(false, text.c_str()) != OS_STS_SUCCESS) {
    OsMemDelete(fresh);
    return nullptr;
  }
  // A list without devices is treated as no list. The tests of fresh further down rely on
  // OsMemDelete setting the pointer to null.
  if (!FirstDevice(fresh, &next)) OsMemDelete(fresh);
  if (!fresh && !m_posdevicelist) return nullptr;
  COsDeviceList* changes = OsMemNew(COsDeviceList);
  if (!changes) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    OsMemDelete(fresh);
    return nullptr;
  }
  OsUsbFind current = {};
  if (!m_posdevicelist) {
    AddMarked(changes, next, OS_USBMONITORACTION_ADDED);
    // The fresh list stays with this object; the caller receives only the separate list of
    // changes.
    m_posdevicelist = fresh;
    return changes;
  }
  FirstDevice(m_posdevicelist, &current);
  if (!fresh) {
    // With no new list to keep, the old one is marked in place and handed to the caller, who then
    // owns it.
    OsUsbFind* first = m_posdevicelist->LinkGetFirstAndLock("COsUsbNewPnpList::Poll", __FILE__, __LINE__, true);
    if (first) first->eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
    m_posdevicelist->LinkUnlock();
    OsMemDelete(changes);
    COsDeviceList* old = m_posdevicelist;
    m_posdevicelist = nullptr;
    return old;
  }
  // The old list can go before the comparison because current holds a copy of its first device.
  OsMemDelete(m_posdevicelist);
  m_posdevicelist = fresh;
  // The whole record is compared byte for byte, so a difference in any field counts as one device
  // replaced by another.
  if (!memcmp(&current, &next, sizeof(OsUsbFind))) {
    OsMemDelete(changes);
    return nullptr;
  }
  AddMarked(changes, current, OS_USBMONITORACTION_REMOVED);
  AddMarked(changes, next, OS_USBMONITORACTION_ADDED);
  return changes;
}
