/*
 * Keeps a list of attached USB scanners and reports additions to it through a callback.
 * MonitorStart creates a udev source and hands it the list and the callback, while UpdateCache
 * reconciles the same list with a complete list of current devices. Both use the callback stored
 * by MonitorStart, so an UpdateCache before any MonitorStart changes the list without reporting
 * additions.
 */
#include "os/os_cosusbmonitor.h"

#include <cstring>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

COsUsbMonitor::COsUsbMonitor(COsDeviceList* a_poslistSupported) : m_poslistSupported(a_poslistSupported) {
  m_poslist = new (std::nothrow) COsDeviceList();
  if (!m_poslist) OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
}

COsUsbMonitor::~COsUsbMonitor() {
  // The source was handed m_poslist, so it has to go before the list does.
  MonitorStop();
  delete m_poslist;
}

COsLinuxUdevadm* COsUsbMonitor::NewSource(COsDeviceList* a_poslistSupported) {
  return OsMemNew(COsLinuxUdevadm, a_poslistSupported);
}

EOSSTS COsUsbMonitor::MonitorStart(OsUsbMonitorFindCallback a_pfnCallback, void* a_pvArgument) {
  m_pfnCallback = a_pfnCallback;
  m_pvArgument = a_pvArgument;
  m_poslinuxudevadm = NewSource(m_poslistSupported);
  if (!m_poslinuxudevadm) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return OS_STS_FAIL;
  }
  if (!m_poslinuxudevadm->MonitorStart(OS_USBWIRE_USB, m_poslist, a_pfnCallback, a_pvArgument)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

void COsUsbMonitor::MonitorStop() {
  OsMemDelete(m_poslinuxudevadm);
  m_poslinuxudevadm = nullptr;
}

COsDeviceList* COsUsbMonitor::CacheGetSnapshot() {
  if (!m_poslist || m_poslist->LinkIsEmpty()) return nullptr;
  COsDeviceList* snapshot = new (std::nothrow) COsDeviceList();
  if (!snapshot) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return nullptr;
  }
  bool copied = true;
  OsUsbFind* record = m_poslist->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record && copied; record = m_poslist->LinkGetNext(record)) copied = snapshot->LinkCreate(record);
  m_poslist->LinkUnlock();
  // The list can empty between the first check and the lock, so the snapshot is tested again; null
  // can mean empty or failed.
  if (!copied || snapshot->LinkIsEmpty()) {
    if (!copied) OSLOG(OS_LOG_PROGRAM, "LinkCreate failed...");
    delete snapshot;
    return nullptr;
  }
  return snapshot;
}

void COsUsbMonitor::UpdateCache(COsDeviceList* a_poslistCurrent) {
  if (!m_poslist || !a_poslistCurrent) return;
  // With A and B listed and B and C attached, B gets marked, C is added already marked, and A
  // stays unmarked for DeviceFoundRemoveIfNotFound.
  m_poslist->DeviceFoundClearAll();
  OsUsbFind* current = a_poslistCurrent->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; current; current = a_poslistCurrent->LinkGetNext(current)) {
    OsUsbFind* listed = m_poslist->FindAndLock(__FUNCTION__, __FILE__, __LINE__, current, false, false);
    if (listed) listed->blFound = true;
    // The unlock is needed even when nothing matched; after it, listed serves only as a yes or no.
    m_poslist->LinkUnlock();
    if (listed) continue;
    OsUsbFind* record = new (std::nothrow) OsUsbFind();
    if (!record) break;
    if (m_poslistSupported) {
      OsUsbFind* supported =
          m_poslistSupported->FindAndLock(__FUNCTION__, __FILE__, __LINE__, current, false, false);
      if (supported) *record = *supported;
      m_poslistSupported->LinkUnlock();
    }
    // Has to follow the copy of the supported entry, which overwrites the whole record and would
    // wipe out the attached device's own values.
    COsDeviceList::Update(record, current);
    record->blComplete = true;
    record->blFound = true;
    record->eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> mdns add usb %04x/%04x rev=%04x sn=%s %s %s", (unsigned)record->lVid,
             (unsigned)record->lPid, (unsigned)record->iRevision, record->szUsbSerialNumber, record->szModelName,
             record->szDeviceFriendlyName);
    if (!m_poslist->LinkCreate(record)) OSLOG(OS_LOG_ERROR, "LinkCreate failed...");
    delete record;
  }
  a_poslistCurrent->LinkUnlock();
  m_poslist->DeviceFoundRemoveIfNotFound(m_pfnCallback, m_pvArgument);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsUsbMonitor::UpdateCache: updating usb.list...");
  COsDeviceList::UpdateFile("usb.list", m_poslist, nullptr, nullptr, nullptr, false, false, __FUNCTION__, __LINE__);
  if (!m_pfnCallback) return;
  OsUsbFind* record = m_poslist->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record; record = m_poslist->LinkGetNext(record)) {
    if (record->eosusbmonitoraction != OS_USBMONITORACTION_ADDED) continue;
    m_pfnCallback(record, m_pvArgument);
    // Cleared so that the next update does not report the device again. The callback before it
    // runs while the list is locked.
    record->eosusbmonitoraction = OS_USBMONITORACTION_NONE;
  }
  m_poslist->LinkUnlock();
}
