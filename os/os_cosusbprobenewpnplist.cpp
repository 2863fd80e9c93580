/*
 * Finds a device by reading one list file and keeps the result in a probe table. Registration
 * loads the device code's entries into a list of their own and into the table's filters; a probe
 * then reads the file, keeps the "models" records that match a registration and copies the first
 * of them to the selected entry. That first record also leaves its serial number and serial range
 * behind, which later online checks use to pick records from a fresh read of the same file. The
 * public methods defined here take the mutex, and the private helpers rely on their caller holding
 * it. Registration has to come before a probe, because records are matched against what it loaded.
 */
#include "os/os_cosusbprobenewpnplist.h"

#include <cstdlib>
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

namespace {

// The wait comes before each attempt but the first, so ten attempts include nine waits of 1000 ms,
// apart from any time spent on the file's lock.
const int kProbeAttempts = 10;
const int kProbeWaitMs = 1000;
const int kProbeLockWaitMs = 10000;
// An online check gives up much sooner than a probe: three attempts with two waits of 500 ms
// between them, and a lock wait of 1000 ms instead of 10000.
const int kOnlineAttempts = 3;
const int kOnlineWaitMs = 500;
const int kOnlineLockWaitMs = 1000;

}  // namespace

// When the table or the copy buffer cannot be allocated, the constructor returns early with both
// list pointers null and the path empty. Probe and RegisterDevicesForProbe test for that state and
// return OS_STS_FAIL.
COsUsbProbeNewPnpList::COsUsbProbeNewPnpList(const char* a_szListFile) {
  m_paPreviousOnline = static_cast<OsUsbInfo*>(calloc(COsUsbProbeTable::kEntries, sizeof(OsUsbInfo)));
  if (!m_table.IsValid() || !m_paPreviousOnline) {
    if (!m_paPreviousOnline) OSLOG(OS_LOG_PROGRAM, "We're in our unhappy place...");
    return;
  }
  COsString::SStrCpy(m_szPath, sizeof m_szPath, a_szListFile ? a_szListFile : "");
  m_poslistRegistrations = OsMemNew(COsDeviceList);
  m_poslistRead = OsMemNew(COsDeviceList);
}

COsUsbProbeNewPnpList::~COsUsbProbeNewPnpList() {
  OsMemDelete(m_poslistRead);
  OsMemDelete(m_poslistRegistrations);
  // This buffer came from calloc, so it goes back through free, while the two lists were made with
  // OsMemNew and need OsMemDelete.
  free(m_paPreviousOnline);
}

// Replaces whatever was registered before. The old list and filters are dropped before the new
// text is loaded, so a failed load does not leave the earlier filters in force. The simulation
// options are read first and therefore take effect even when the load fails.
EOSSTS COsUsbProbeNewPnpList::RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig) {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_table.IsValid() || !m_poslistRegistrations) return OS_STS_FAIL;
  m_table.ReadSimulationOptions(a_szConfig);
  m_poslistRegistrations->LinkRemoveAll();
  m_table.ClearFilters();
  if (m_poslistRegistrations->Load(true, a_szDeviceList) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    return OS_STS_FAIL;
  }
  // The table gets copies that are marked as not connected. The list keeps the records as loaded,
  // and it is the list, not the table, that Attempt searches for a match.
  m_table.FillFilters(m_poslistRegistrations, "COsUsbProbeNewPnpList::RegisterDevicesForProbe");
  return OS_STS_SUCCESS;
}

// Reads the list file into the read list; false when no attempt read it, it
// could not be loaded or it names no device.
bool COsUsbProbeNewPnpList::ReadList(int a_iTries, int a_iLockWaitMs, int a_iRetryMs) {
  char* text = nullptr;
  EOSSTS sts = OS_STS_FAIL;
  for (int attempt = 0; attempt < a_iTries; ++attempt) {
    // Skipped on the first pass, so a file that reads at once costs no delay.
    if (attempt) COsTime::Sleep(a_iRetryMs);
    sts = COsFile::ReadFile(m_szPath, &text, true, 0, nullptr, a_iLockWaitMs);
    // Only a plain failure is worth another try: a missing file or a lock
    // wait that ran out is not.
    if (sts != OS_STS_FAIL) break;
  }
  if (sts != OS_STS_SUCCESS) {
    OsMemFree(text);
    return false;
  }
  EOSSTS loaded = m_poslistRead->Load(true, text);
  OsMemFree(text);
  // An empty list counts as a failure here, so Online returns before it touches the online table.
  return loaded == OS_STS_SUCCESS && !m_poslistRead->LinkIsEmpty();
}

// One pass of the probe: read the file, load it, then enter each "models" record that has a
// registration. A failed read is not repeated here, because Probe calls this method again after
// its wait. True means that at least one device was entered.
bool COsUsbProbeNewPnpList::Attempt() {
  char* text = nullptr;
  if (COsFile::ReadFile(m_szPath, &text, true, 0, nullptr, kProbeLockWaitMs) != OS_STS_SUCCESS) {
    OsMemFree(text);
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileReadFile failed...");
    return false;
  }
  EOSSTS loaded = m_poslistRead->Load(true, text);
  OsMemFree(text);
  if (loaded != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    return false;
  }
  if (m_poslistRead->LinkIsEmpty()) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> LinkIsEmpty is true...");
    return false;
  }
  // Done only after the file was read, loaded and found to hold records; an attempt that fails
  // earlier leaves the table as it was.
  m_table.ClearOnline();
  OsUsbFind* record = m_poslistRead->LinkGetFirstAndLock("COsUsbProbeNewPnpList::Probe", __FILE__, __LINE__, true);
  for (; record; record = m_poslistRead->LinkGetNext(record)) {
    if (!OsUsbProbeIsGroup(record, "models")) continue;
    // The result is reduced to a bool before the unlock, so no pointer into the registrations is
    // used once their lock is released. The unlock runs whether or not a match was found.
    bool registered = m_poslistRegistrations->FindAndLock("COsUsbProbeNewPnpList::Probe", __FILE__, __LINE__, record,
                                                          false, false) != nullptr;
    m_poslistRegistrations->LinkUnlock();
    if (!registered) continue;
    OsUsbInfo* online = m_table.NextOnline(record->szModelName);
    // A full table ends the walk with break rather than return, so that the list is still unlocked
    // below and the devices already entered count.
    if (!online) break;
    memcpy(&online->osusbfind, record, sizeof *record);
    online->u32EntryState = 2;
    // The position is still 0 only for the first device entered. Its serial number and range
    // become the ones Accepted tests against; later devices do not change them.
    if (!m_table.OnlinePosition()) {
      COsString::SStrCpy(m_szSerialFilter, sizeof m_szSerialFilter, record->szSerialNumber);
      COsString::SStrCpy(m_szMinimumSerial, sizeof m_szMinimumSerial, record->szMinimumSerialNumber);
      COsString::SStrCpy(m_szMaximumSerial, sizeof m_szMaximumSerial, record->szMaximumSerialNumber);
    }
    // NextOnline hands out the slot at the current position without advancing it. Without this
    // step the next record would overwrite the same slot.
    m_table.SetOnlinePosition(m_table.OnlinePosition() + 1);
  }
  m_poslistRead->LinkUnlock();
  return m_table.OnlinePosition() != 0;
}

// The mutex is held through all attempts and the waits between them, so an Online call from
// another thread blocks until the probe ends. In simulation the file is not read at all.
EOSSTS COsUsbProbeNewPnpList::Probe() {
  std::lock_guard<std::mutex> guard(m_mutex);
  if (!m_table.IsValid() || !m_poslistRead || !m_poslistRegistrations) return OS_STS_FAIL;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe COsUsbProbeNewPnpList::Probe() enter");
  m_poslistRead->LinkRemoveAll();
  if (m_table.IsSimulation()) return Simulate();
  for (int attempt = 0; attempt < kProbeAttempts; ++attempt) {
    if (attempt) COsTime::Sleep(kProbeWaitMs);
    if (!Attempt()) continue;
    OsUsbInfo* first = m_table.Online(0);
    memcpy(m_table.Selected(), first, sizeof *first);
    const OsUsbFind& f = first->osusbfind;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe: <%d:%x> <%s> <%04x:%04x> <%s> <%s> <%s> <%s>", (int)f.eosusbwire,
             (unsigned)f.eosusbversion, f.szModelName, (unsigned)f.lVid, (unsigned)f.lPid, f.szDeviceFileName,
             f.szSerialNumber, f.szLockPortIn, f.szLockPortOut);
    return OS_STS_SUCCESS;
  }
  OSLOG(OS_LOG_ERROR, "usbpnp>>> failed to find a device in the 'models' group...");
  return OS_STS_NO_SUCH_ITEM;
}

// The registration a simulation stands for is merged into a record that
// looks attached, so a serial number the registration carries wins.
EOSSTS COsUsbProbeNewPnpList::Simulate() {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe simulating...");
  OsUsbFind record;
  memset(&record, 0, sizeof record);
  record.eosusbversion = OS_USBVERSION_20;
  record.eosusbconnection = OS_USBCONNECTION_CONNECTED;
  OsUsbInfo* online = m_table.Online(0);
  COsString::SStrCpy(online->osusbfind.szSerialNumber, sizeof online->osusbfind.szSerialNumber, "0000000000000000");
  // The argument false admits registrations on any wire. A null result means that no model name
  // was set, and the record then carries just the version and connection given above.
  OsUsbInfo* source = m_table.SimulationSource(false);
  if (source) {
    // The registration as it was read: its filter copy is marked "not
    // connected", which a simulated device is not.
    OsUsbFind registration;
    memcpy(&registration, &source->osusbfind, sizeof registration);
    registration.eosusbconnection = OS_USBCONNECTION_UNDEFINED;
    COsDeviceList::Update(&record, &registration);
  }
  // Merged after the zeros were written to the online entry, so that a serial number arriving
  // through the record can replace them.
  COsDeviceList::Update(&online->osusbfind, &record);
  const OsUsbFind& f = online->osusbfind;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe: <%s> <%s> 0x%04x <%s> (simulation)", f.szModelName, f.szDeviceFileName,
           (unsigned)f.eosusbversion, f.szSerialNumber);
  memcpy(m_table.Selected(), online, sizeof *online);
  m_table.SetOnlinePosition(1);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe exit...");
  return OS_STS_SUCCESS;
}

// The exact serial test applies when both sides have a number and the setting does not switch it
// off. The range is compared as numbers, not as text, and an empty bound is not tested. With a
// minimum of "100", serial "0099" becomes 99 and is refused, while "0100" becomes 100 and passes.
// An empty serial number counts as 0, so any positive minimum refuses it.
bool COsUsbProbeNewPnpList::Accepted(const OsUsbFind* a_prec) const {
  if (!OsUsbCfgLong(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_USBSKIPSERIALNUMBERLOCK) && a_prec->szSerialNumber[0] &&
      m_szSerialFilter[0] && strcmp(a_prec->szSerialNumber, m_szSerialFilter))
    return false;
  int n = atoi(a_prec->szSerialNumber);
  if (m_szMinimumSerial[0] && n < atoi(m_szMinimumSerial)) return false;
  if (m_szMaximumSerial[0] && n > atoi(m_szMaximumSerial)) return false;
  return true;
}

bool COsUsbProbeNewPnpList::Online(OsUsbFind* a_posusbfind, COsFile*) {
  std::lock_guard<std::mutex> guard(m_mutex);
  // A simulated device is reported present without reading the file, and the caller's record is
  // not filled.
  if (m_table.IsSimulation()) return true;
  if (!m_table.IsValid() || !m_poslistRead || !m_paPreviousOnline) return false;
  if (!ReadList(kOnlineAttempts, kOnlineLockWaitMs, kOnlineWaitMs)) return false;
  OsUsbInfo* online = m_table.OnlineTable();
  // The old entries are saved before the table is cleared, because the loop below looks in them
  // for an entry on the same wire.
  memcpy(m_paPreviousOnline, online, COsUsbProbeTable::kEntries * sizeof(OsUsbInfo));
  memset(online, 0, COsUsbProbeTable::kEntries * sizeof(OsUsbInfo));
  unsigned int k = 0;
  OsUsbFind* record = m_poslistRead->LinkGetFirstAndLock("COsUsbProbeNewPnpList::Online", __FILE__, __LINE__, true);
  for (; record; record = m_poslistRead->LinkGetNext(record)) {
    if (!Accepted(record)) continue;
    if (k >= COsUsbProbeTable::kEntries) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> online table is full, device ignored...<%s>", record->szModelName);
      break;
    }
    // The caller receives the first accepted record; the ones after it go just into the table.
    if (!k && a_posusbfind) memcpy(a_posusbfind, record, sizeof *record);
    // The first old entry on the same wire is copied whole, and its osusbfind part is then
    // overwritten with the fresh record. What survives from the old entry is therefore what lies
    // outside osusbfind, such as u32EntryState.
    for (unsigned int i = 0; i < COsUsbProbeTable::kEntries; ++i) {
      if (m_paPreviousOnline[i].osusbfind.eosusbwire != record->eosusbwire) continue;
      memcpy(&online[k], &m_paPreviousOnline[i], sizeof online[k]);
      break;
    }
    memcpy(&online[k].osusbfind, record, sizeof *record);
    ++k;
  }
  m_poslistRead->LinkUnlock();
  if (!k) m_poslistRead->LinkRemoveAll();
  return k != 0;
}

OS_PROBE_LOCKED_WALKS(COsUsbProbeNewPnpList)
