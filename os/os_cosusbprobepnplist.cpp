/*
 * Turns the change text of the plug-and-play list into a table of online devices. Probe polls the
 * text into m_szPoll, while ProbeText copies a given text there; from then on both take the same
 * path. ReadPollText cuts out one device at a time, ReadDevice parses and checks it, MergeFilter
 * adds what was registered for it, and the result goes into the online table. At the end "models"
 * entries are moved ahead of "flatbed" ones and the first "models" entry becomes the selected
 * device. The public methods take the mutex, since the poll buffer and the table are shared
 * between calls. Devices should be registered first, as otherwise there is nothing to merge.
 */
#include "os/os_cosusbprobepnplist.h"

#include <cstring>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpnplist.h"

namespace {

// A slot of the list is 4,096 bytes, so a device text never needs more.
const size_t kDeviceText = 4096;

}  // namespace

COsUsbProbePnpList::COsUsbProbePnpList(COsUsb* a_posusb, COsUsbPnpList*) {
  memset(&m_osusbfindCurrent, 0, sizeof m_osusbfindCurrent);
  m_szPoll[0] = 0;
  // Leaving here, or after a failed allocation below, keeps m_posusbpnplist null. Probe then
  // returns OS_STS_FAIL, whereas ProbeText needs just the table.
  if (!m_table.IsValid()) return;
  COsUsbPnpList* list = new (std::nothrow) COsUsbPnpList(a_posusb, nullptr, nullptr);
  if (!list) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return;
  }
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)list, (int)sizeof *list, "COsUsbPnpList");
  m_posusbpnplist = list;
}

COsUsbProbePnpList::~COsUsbProbePnpList() {
  OsMemDelete(m_posusbpnplist);
}

// The old filters are cleared before the new list is allocated and loaded, so any failure after
// that leaves no filters at all. The simulation options are taken over even then.
EOSSTS COsUsbProbePnpList::RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_table.IsValid()) return OS_STS_FAIL;
  m_table.ReadSimulationOptions(a_szConfig);
  m_table.ClearFilters();
  COsDeviceList* list = new (std::nothrow) COsDeviceList();
  if (!list) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return OS_STS_FAIL;
  }
  if (list->Load(false, a_szDeviceList) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    delete list;
    return OS_STS_FAIL;
  }
  m_table.FillFilters(list, "COsUsbProbePnpList::RegisterDevicesForProbe");
  // The filters hold copies of the records, so the list is needed no longer than this call.
  delete list;
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbProbePnpList::Probe() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_table.IsValid() || !m_posusbpnplist) return OS_STS_FAIL;
  return m_table.IsSimulation() ? Simulate() : ProbeDevices();
}

EOSSTS COsUsbProbePnpList::ProbeDevices() {
  // The buffer is zeroed and the poll is told it is one byte shorter than it is, which keeps a
  // zero at the end however long the text is.
  memset(m_szPoll, 0, sizeof m_szPoll);
  EOSSTS sts = m_posusbpnplist->Poll(m_szPoll, sizeof m_szPoll - 1, true, false);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Poll failed...");
    // The poll's own code is passed on. The online table still holds the previous result, because
    // it is cleared in ReadPollText, which has not run.
    return sts;
  }
  return ReadPollText();
}

// Runs a probe on a text from the caller, without polling and without regard to simulation. A null
// text is treated like an empty one.
EOSSTS COsUsbProbePnpList::ProbeText(const char* a_szText) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_table.IsValid()) return OS_STS_FAIL;
  size_t length = a_szText ? strlen(a_szText) : 0;
  // The comparison keeps room for the terminator: the buffer has 65536 bytes, so a text of 65535
  // characters fits and one of 65536 is refused.
  if (length >= sizeof m_szPoll) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> change text of %d bytes is too long...", (int)length);
    return OS_STS_BUFFER_TOO_SMALL;
  }
  memset(m_szPoll, 0, sizeof m_szPoll);
  if (length) memcpy(m_szPoll, a_szText, length);
  return ReadPollText();
}

// Rebuilds the online table from m_szPoll, which the caller must have filled and terminated while
// holding the mutex. It returns success when a "models" device was selected, OS_STS_NO_SUCH_ITEM
// when there was none, and OS_STS_FAIL when memory for the device text or the sort ran out.
EOSSTS COsUsbProbePnpList::ReadPollText() {
  m_table.ClearOnline();
  char* content = new (std::nothrow) char[kDeviceText];
  if (!content) return OS_STS_FAIL;
  for (const char* next = OsUsbNextDevice(m_szPoll, content, kDeviceText); next;
       next = OsUsbNextDevice(next, content, kDeviceText)) {
    OsUsbFind record;
    // A device that cannot be read is skipped and the rest of the text is still processed. Reading
    // into a local record keeps a half-filled one out of m_osusbfindCurrent.
    if (!content[0] || !ReadDevice(content, &record)) continue;
    memcpy(&m_osusbfindCurrent, &record, sizeof record);
    MergeFilter(&m_osusbfindCurrent);
    OsUsbInfo* online = m_table.NextOnline(m_osusbfindCurrent.szModelName);
    // With a full table NextOnline logs the device and returns null; the loop goes on, but nothing
    // more is entered.
    if (online) {
      memcpy(&online->osusbfind, &m_osusbfindCurrent, sizeof m_osusbfindCurrent);
      m_table.SetOnlinePosition(m_table.OnlinePosition() + 1);
    }
  }
  delete[] content;
  // Sorting has to come before the selection and before any walk, so that callers meet "models"
  // entries ahead of the "flatbed" ones they directly follow.
  if (!m_table.SortModelsFirst()) return OS_STS_FAIL;
  if (m_table.SelectFirstModels()) return OS_STS_SUCCESS;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe exit...");
  return OS_STS_NO_SUCH_ITEM;
}

namespace {

// A required element: present (also when empty) and fitting its field.
template <size_t N>
bool Need(const char* a_szContent, const char* a_szName, char (&a_szField)[N], const char* a_szPoll) {
  // The array reference passes the size of the field along, so each call is checked against its
  // own field without a length argument.
  if (OsUsbElement(a_szContent, a_szName, a_szField)) return true;
  OSLOG(OS_LOG_ERROR, "usbpnp>>> Missing %s...<%s>", a_szName, a_szPoll);
  return false;
}

// The first tag found in this order decides, wherever it stands in the text. A device with none of
// the four is taken as USB, and ReadDevice then demands a device file name from it.
EOSUSBWIRE WireOf(const char* a_szContent) {
  if (strstr(a_szContent, "<usb>")) return OS_USBWIRE_USB;
  if (strstr(a_szContent, "<ether>")) return OS_USBWIRE_ETHER;
  if (strstr(a_szContent, "<wifi>")) return OS_USBWIRE_WIFI;
  if (strstr(a_szContent, "<staticip>")) return OS_USBPIPE_STATICIP;
  return OS_USBWIRE_USB;
}

bool ReadSsid(const char* a_szContent, OsUsbFind* a_prec, const char* a_szPoll) {
  // An SSID has at most 32 bytes, which makes 32 characters or 64 hex digits, each with one more
  // byte for the terminator.
  char name[33] = "", hex[65] = "";
  OsUsbElement(a_szContent, "ssidname", name);
  OsUsbElement(a_szContent, "ssidnamehex", hex);
  // The hex form is preferred when both are given. Either way success is judged by szHex, so a
  // device with neither element, or with one that yields no hex, is refused.
  if (hex[0])
    COsUsb::SsidNameSetFromHex(&a_prec->ossidname, hex);
  else
    COsUsb::SsidNameSetFromName(&a_prec->ossidname, name);
  if (a_prec->ossidname.szHex[0]) return true;
  OSLOG(OS_LOG_ERROR, "usbpnp>>> Missing ssidname...<%s>", a_szPoll);
  return false;
}

// A static-IP device named without an address is looked up; it is kept
// even when the name does not resolve.
void ResolveStaticIp(OsUsbFind* a_prec) {
  // With an address in the text there is nothing to look up, and ReadDevice has already put the
  // same address into szNetAddress.
  if (a_prec->szIpv4[0]) return;
  COsDnsResolver* resolver = new (std::nothrow) COsDnsResolver();
  if (resolver) {
    resolver->QueryA(a_prec->szIpDns, a_prec->szIpv4, sizeof a_prec->szIpv4);
    delete resolver;
  }
  // Keeps the two address fields equal. If the lookup gave nothing, or the resolver could not be
  // created, both are empty and the device is just logged.
  COsString::SStrCpy(a_prec->szNetAddress, sizeof a_prec->szNetAddress, a_prec->szIpv4);
  if (!a_prec->szNetAddress[0]) OSLOG(OS_LOG_ERROR, "usbpnp>>> unable to resolve...<%s>", a_prec->szIpDns);
}

}  // namespace

// Fills a record from one device text, with the wire deciding which elements are required. USB
// needs a device file name, wired and wireless an mDNS name, wireless also an SSID, and static IP
// a DNS name; a serial number is required on all but static IP. On the first missing element it
// returns false with the record partly filled, so the caller must discard it.
bool COsUsbProbePnpList::ReadDevice(const char* a_szContent, OsUsbFind* a_prec) {
  // Optional elements are read without checking the result, so their fields depend on this zeroing
  // when the element is absent.
  memset(a_prec, 0, sizeof *a_prec);
  const char* poll = m_szPoll;
  EOSUSBWIRE wire = WireOf(a_szContent);
  a_prec->eosusbwire = wire;
  if (!Need(a_szContent, "model", a_prec->szModelName, poll) ||
      !Need(a_szContent, "devicefriendlyname", a_prec->szDeviceFriendlyName, poll) ||
      !Need(a_szContent, "devicetype", a_prec->szDeviceType, poll))
    return false;
  OsUsbElement(a_szContent, "group", a_prec->szGroup);
  bool byName = wire == OS_USBWIRE_ETHER || wire == OS_USBWIRE_WIFI;
  if (wire == OS_USBWIRE_USB && !Need(a_szContent, "devicefilename", a_prec->szDeviceFileName, poll)) return false;
  if (byName && !Need(a_szContent, "mdnsname", a_prec->szMdnsName, poll)) return false;
  if (wire == OS_USBPIPE_STATICIP && !Need(a_szContent, "ipdns", a_prec->szIpDns, poll)) return false;
  if (wire == OS_USBWIRE_WIFI && !ReadSsid(a_szContent, a_prec, poll)) return false;
  if (wire != OS_USBPIPE_STATICIP && !Need(a_szContent, "serialnumber", a_prec->szSerialNumber, poll)) return false;
  if (!Need(a_szContent, "directory", a_prec->szDirectory, poll)) return false;
  a_prec->lVid = (int32_t)OsUsbElementHex(a_szContent, "vid");
  a_prec->lPid = (int32_t)OsUsbElementHex(a_szContent, "pid");
  // MergeFilter and Matches identify a device by these two ids, so a record with a zero in either
  // is refused.
  if (!a_prec->lVid) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> vid is zero...<%s>", poll);
    return false;
  }
  if (!a_prec->lPid) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> pid is zero...<%s>", poll);
    return false;
  }
  if (wire != OS_USBWIRE_USB) {
    OsUsbElement(a_szContent, "ipv4", a_prec->szNetAddress);
    OsUsbElement(a_szContent, "ipv4", a_prec->szIpv4);
    if (wire == OS_USBPIPE_STATICIP) ResolveStaticIp(a_prec);
    OsUsbElement(a_szContent, "lockportin", a_prec->szLockPortIn);
    OsUsbElement(a_szContent, "lockportout", a_prec->szLockPortOut);
    OsUsbElement(a_szContent, "eventportin", a_prec->szEventPortIn);
  }
  OsUsbElement(a_szContent, "resourcemodelname", a_prec->szResourceModelName);
  OsUsbElement(a_szContent, "resourcedevicetype", a_prec->szResourceDeviceType);
  OsUsbElement(a_szContent, "resourcedevicefilename", a_prec->szResourceDeviceFileName);
  char action[16] = "";
  OsUsbElement(a_szContent, "pnp", action);
  // Any other text, or no pnp element, leaves the action at the zero set at the start.
  // OnlinePnpList depends on the removed mark to tell a departing device from one that is there.
  if (!strcmp(action, "added")) a_prec->eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
  if (!strcmp(action, "removed")) a_prec->eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
  return true;
}

// The registered device list supplies what the plug-and-play list does not
// carry, and overrides what both carry.
void COsUsbProbePnpList::MergeFilter(OsUsbFind* a_prec) {
  // The first filter with the same wire, vid and pid is merged and the search ends, so the order
  // of registration decides between duplicates. A USB registration is not applied to a wireless
  // record with the same ids. Without a match the record stays as it was read.
  for (unsigned int i = 0; i < m_table.FilterCount() && i < COsUsbProbeTable::kEntries; ++i) {
    OsUsbFind* filter = &m_table.Filter(i)->osusbfind;
    if (filter->eosusbwire != a_prec->eosusbwire || filter->lVid != a_prec->lVid || filter->lPid != a_prec->lPid)
      continue;
    COsDeviceList::Update(a_prec, filter);
    return;
  }
}

// The argument false lets a registration on any wire serve as the simulated device. With no filter
// registered the table returns OS_STS_NO_SUCH_ITEM.
EOSSTS COsUsbProbePnpList::Simulate() { return m_table.Simulate(false); }

OS_PROBE_LOCKED_WALKS(COsUsbProbePnpList)
