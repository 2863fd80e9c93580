// Whether the selected device is still there after a watched file changed.
// A device reachable on several wires is reported on the first that is
// present in the order USB, wired, wireless, static IP; after a change of
// the shared list it stays on a wire already in use and not removed rather
// than moving to a lower one.
#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpnplist.h"
#include "os/os_cosusbprobepnplist.h"

// Records which wires were taken during one pass over a list. Take reads the flags to rank the
// next record and sets them when it accepts one; afterwards Any tells the caller whether the
// device was found. Each online check starts with a fresh one.
struct COsUsbProbePnpList::Found {
  bool blUsb = false;
  bool blWired = false;
  bool blWireless = false;
  bool blStatic = false;
  bool Any() const { return blUsb || blWired || blWireless || blStatic; }
};

namespace {

// The enum value itself serves as the bit, so several removed wires can be collected in one mask.
// This works only while each of the four values has a bit of its own. Any other wire gives 0,
// which callers read as no wire.
unsigned int WireBit(EOSUSBWIRE a_eosusbwire) {
  switch (a_eosusbwire) {
    case OS_USBWIRE_USB:
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP: return (unsigned int)a_eosusbwire;
    default: return 0;
  }
}

void LogChange(const char* a_szOld, const char* a_szNew) {
  // Records that repeat the known name pass silently, so the log shows a line just when the name
  // differs from the current one.
  if (strcmp(a_szOld, a_szNew)) OSLOGDBG(OS_LOG_INFO, "usbpnp>>> changing device: %s --> %s", a_szOld, a_szNew);
}

}  // namespace

// Compares a record with the selected device by wire, vid and pid, then by serial number if both
// have one and neither is on USB. Two wireless scanners of one model with serials "A1" and "B2"
// are thus told apart, but two on USB with the same ids both match.
bool COsUsbProbePnpList::Matches(const OsUsbFind* a_prec) const {
  const OsUsbFind& selected = const_cast<COsUsbProbeTable&>(m_table).Selected()->osusbfind;
  // Unless the setting is on, records on any other wire stop here, and Take has just the selected
  // device's wire to weigh.
  if (a_prec->eosusbwire != selected.eosusbwire && !OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_ONLINEIGNOREWIRE))
    return false;
  if (a_prec->lVid != selected.lVid || a_prec->lPid != selected.lPid) return false;
  if (a_prec->szSerialNumber[0] && selected.szSerialNumber[0] && a_prec->eosusbwire != OS_USBWIRE_USB &&
      selected.eosusbwire != OS_USBWIRE_USB)
    return !strcmp(a_prec->szSerialNumber, selected.szSerialNumber);
  return true;
}

// One matching record, taken or left by the rank of its wire against what
// was taken already and, after a change of the shared list, the wire in use.
void COsUsbProbePnpList::Take(OsUsbFind* a_prec, OsUsbFind* a_pwork, Found* a_pfound, unsigned int a_u32Current) {
  // The mark tells why the record was in the list. It is reset so that an "added" from this change
  // does not travel on with the device data.
  a_prec->eosusbmonitoraction = OS_USBMONITORACTION_NONE;
  const OsUsbFind& current = m_osusbfindCurrent;
  // The filled name field picks the branch. A device file name stands for USB, the highest rank,
  // so such a record is taken without looking at the flags. If a wired record came first in the
  // list, the USB one is still merged over it and both flags end up set.
  if (a_prec->szDeviceFileName[0]) {
    LogChange(current.szDeviceFileName, a_prec->szDeviceFileName);
    COsDeviceList::Update(a_pwork, a_prec);
    a_pfound->blUsb = true;
  } else if (a_prec->szMdnsName[0] && a_prec->eosusbwire == OS_USBWIRE_ETHER) {
    // A wired record gives way to USB, whether USB was taken earlier in this pass or is the wire
    // still in use.
    if (a_pfound->blUsb || a_u32Current == OS_USBWIRE_USB) return;
    LogChange(current.szMdnsName, a_prec->szMdnsName);
    COsDeviceList::Update(a_pwork, a_prec);
    a_pfound->blWired = true;
  } else if (a_prec->szMdnsName[0] && a_prec->eosusbwire == OS_USBWIRE_WIFI) {
    // Wireless gives way to both USB and wired. A wireless device in use does not block this
    // branch, so its own data can still be refreshed.
    if (a_pfound->blUsb || a_pfound->blWired || a_u32Current == OS_USBWIRE_USB || a_u32Current == OS_USBWIRE_ETHER)
      return;
    LogChange(current.szMdnsName, a_prec->szMdnsName);
    COsDeviceList::Update(a_pwork, a_prec);
    a_pfound->blWireless = true;
  } else if (a_prec->szIpDns[0]) {
    bool higher = a_pfound->blUsb || a_pfound->blWired || a_pfound->blWireless || a_u32Current == OS_USBWIRE_USB ||
                  a_u32Current == OS_USBWIRE_ETHER || a_u32Current == OS_USBWIRE_WIFI;
    if (!higher) {
      a_pfound->blStatic = true;
      LogChange(current.szIpDns, a_prec->szIpDns);
    }
    COsDeviceList::Update(a_pwork, a_prec);
  } else {
    // Reached when a record has no device file name, no mDNS name on a wired or wireless wire, and
    // no DNS name. Nothing is merged and no flag is set, so it does not count as found.
    OSLOG(OS_LOG_ERROR, "Not sure how we got here...");
  }
}

// Common end of both checks when the device was found. The position of 1 is what a later
// OnlinePnpList reads as "was present", and the merged record becomes the current one, the base
// for the next check. The caller's record may be null.
bool COsUsbProbePnpList::Present(OsUsbFind* a_posusbfind, OsUsbFind* a_pwork) {
  m_table.SetOnlinePosition(1);
  if (a_posusbfind) memcpy(a_posusbfind, a_pwork, sizeof *a_posusbfind);
  COsDeviceList::Update(&m_osusbfindCurrent, a_pwork);
  return true;
}

// Returns a list that the caller must delete, or null after logging the failure. The file name
// serves the log message alone and is null when the text comes from a poll.
COsDeviceList* COsUsbProbePnpList::LoadList(const char* a_szText, const char* a_szFile) {
  COsDeviceList* list = new (std::nothrow) COsDeviceList();
  if (!list) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return nullptr;
  }
  EOSSTS sts = list->Load(true, a_szText);
  if (sts == OS_STS_SUCCESS) return list;
  if (a_szFile)
    OSLOG(OS_LOG_ERROR, "Load failed...%d <%s>", (int)sts, a_szFile);
  else
    OSLOG(OS_LOG_ERROR, "Load failed...");
  delete list;
  return nullptr;
}

bool COsUsbProbePnpList::Online(OsUsbFind* a_posusbfind, COsFile* a_posfile) {
  char name[512] = "";
  if (a_posfile) a_posfile->MonitorGetInfo(nullptr, name, sizeof name, nullptr, nullptr, nullptr);
  // The name of the changed file decides which check runs. Without a file object the name stays
  // empty and the shared list is polled.
  if (strstr(name, ".pnp.list")) {
    std::lock_guard<std::mutex> guard(m_mutex);
    return OnlineListFile(a_posusbfind, name);
  }
  // Lets a writer that changes several slots finish before the poll.
  COsTime::Sleep(1000);
  // Taken after the sleep, so that probes and walks on other threads are not held up for that
  // second.
  std::lock_guard<std::mutex> guard(m_mutex);
  return OnlinePnpList(a_posusbfind);
}

// One of the scanner service's per-model lists changed.
bool COsUsbProbePnpList::OnlineListFile(OsUsbFind* a_posusbfind, const char* a_szFile) {
  char* text = nullptr;
  EOSSTS sts = COsFile::ReadFile(a_szFile, &text, true, 0, nullptr, 10000);
  // A file that cannot be read or loaded gives false but leaves the online position alone. The
  // position is set to 0 below, once a list was loaded and held no match.
  if (sts != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "OsFileReadFile failed...%d <%s>", (int)sts, a_szFile);
    return false;
  }
  COsDeviceList* list = LoadList(text, a_szFile);
  OsMemFree(text);
  if (!list) return false;
  OsUsbFind work;
  // Work starts as a copy of the current record, so details that the matching record does not
  // carry are still there when it is handed to the caller.
  memcpy(&work, &m_osusbfindCurrent, sizeof work);
  Found found;
  // Take is given 0 as the wire in use, so here the ranking depends just on the records of this
  // list.
  OsUsbFind* record = list->LinkGetFirstAndLock("COsUsbProbePnpList::Online", __FILE__, __LINE__, true);
  for (; record; record = list->LinkGetNext(record))
    if (Matches(record)) Take(record, &work, &found, 0);
  list->LinkUnlock();
  delete list;
  if (found.Any()) return Present(a_posusbfind, &work);
  m_table.SetOnlinePosition(0);
  return false;
}

// The shared plug-and-play list changed: only what changed since the last
// poll is reported.
bool COsUsbProbePnpList::OnlinePnpList(OsUsbFind* a_posusbfind) {
  if (!m_posusbpnplist) return false;
  // Cleared first, so a caller that gets false from here on finds an empty record and not the data
  // of an earlier call.
  if (a_posusbfind) memset(a_posusbfind, 0, sizeof *a_posusbfind);
  memset(m_szPoll, 0, sizeof m_szPoll);
  if (m_posusbpnplist->Poll(m_szPoll, sizeof m_szPoll - 1, true, false) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Poll failed...");
    m_table.SetOnlinePosition(0);
    return false;
  }
  // The last known state. A poll reports changes alone, so this has to answer whenever the changes
  // say nothing about the device.
  bool present = m_table.OnlinePosition() != 0;
  // An empty text means nothing changed since the last poll, and the previous answer stands.
  if (!m_szPoll[0]) {
    if (present && a_posusbfind) memcpy(a_posusbfind, &m_osusbfindCurrent, sizeof *a_posusbfind);
    return present;
  }
  // The opening bracket is left out of the search text so that it fits the opening and the closing
  // tag alike. The change text can then be loaded as a device list.
  COsString::SStrReplace(m_szPoll, sizeof m_szPoll, "pnpchange>", "devicelist>", true);
  COsString::SStrReplace(m_szPoll, sizeof m_szPoll, "</folder>", "</folder><vsscannerservice>true</vsscannerservice>",
                         true);
  COsDeviceList* list = LoadList(m_szPoll, nullptr);
  if (!list) return false;
  unsigned int removed = 0;
  // The list is walked twice. The removals are gathered first because the second walk must know
  // whether the wire in use is gone, and a removal may stand after the record that replaces it.
  OsUsbFind* record = list->LinkGetFirstAndLock("COsUsbProbePnpList::Online", __FILE__, __LINE__, true);
  for (; record; record = list->LinkGetNext(record))
    if (Matches(record) && record->eosusbmonitoraction == OS_USBMONITORACTION_REMOVED)
      removed |= WireBit(record->eosusbwire);
  unsigned int wire = WireBit(m_osusbfindCurrent.eosusbwire);
  // The wire in use counts only if the device was present and that wire was not removed. Say the
  // device is on USB, the setting lets other wires match, and a wired record is added: current
  // stays USB and Take leaves the wired record. If the same change also removes USB, current
  // becomes 0 and the wired record is taken.
  unsigned int current = present && wire && !(removed & wire) ? wire : 0;
  OsUsbFind work;
  memcpy(&work, &m_osusbfindCurrent, sizeof work);
  Found found;
  for (record = list->LinkGetFirstAndLock("COsUsbProbePnpList::Online", __FILE__, __LINE__, false); record;
       record = list->LinkGetNext(record))
    if (Matches(record) && record->eosusbmonitoraction != OS_USBMONITORACTION_REMOVED)
      Take(record, &work, &found, current);
  // One unlock serves both walks: the second one starts with false as its last argument, where the
  // first passed true.
  list->LinkUnlock();
  delete list;
  if (found.Any()) return Present(a_posusbfind, &work);
  if (removed) {
    m_table.SetOnlinePosition(0);
    return false;
  }
  // Neither a matching removal nor an accepted record was in the change, for instance because it
  // concerned other devices, so the previous answer is repeated with the current record.
  if (present && a_posusbfind) memcpy(a_posusbfind, &m_osusbfindCurrent, sizeof *a_posusbfind);
  return present;
}
