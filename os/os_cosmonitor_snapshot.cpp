// Snapshots: copies of device records for device code to walk, from the
// list files the service publishes, the connected list, the filters or the
// mDNS source.
#include <cstring>
#include <mutex>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsmonitor.h"
#include "os/os_cosdnsresolver.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitoronline.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"

namespace {

// Builds device lists that callers can walk apart from the monitor's live ones. MonitorGetSnapshot
// picks the source; for the service's list files, the path runs through SnapshotFromListFile,
// which loads the text, refreshes static-IP hosts and lets KeepSupported pick the matching
// records. Lists are locked while they are walked and unlocked before they are deleted. A null
// result can mean a failure or simply that nothing matched.
const int kFileLockMs = 10000;

bool IsNetworkWire(EOSUSBWIRE a_eosusbwire) {
  return a_eosusbwire == OS_USBWIRE_ETHER || a_eosusbwire == OS_USBWIRE_WIFI || a_eosusbwire == OS_USBPIPE_STATICIP;
}

// A whole file of the scanner-service folder, or null; the caller frees it.
char* ReadServiceFile(unsigned int a_u32RootTag, const char* a_szFolder, const char* a_szName, bool a_blErrorLog) {
  char path[512] = "";
  OsUsbServiceFolder(path, sizeof path, a_u32RootTag, a_szFolder);
  // Done while the buffer still holds just the folder; the file name is appended afterwards.
  if (!COsFile::Exists(path)) COsFile::Create(path);
  COsFile::PathAppend(path, sizeof path, a_szName);
  char* text = nullptr;
  unsigned long read = 0;
  EOSSTS sts = COsFile::ReadFile(path, &text, true, 0, &read, kFileLockMs);
  // An empty file also ends in null, but without a log line, because the read itself succeeded.
  if (sts == OS_STS_SUCCESS && text && read) return text;
  if (sts != OS_STS_SUCCESS) {
    if (a_blErrorLog)
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsFileReadFile failed...<%s> %d", path, (int)sts);
    else
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> OsFileReadFile failed...<%s> %d", path, (int)sts);
  }
  OsMemFree(text);
  return nullptr;
}

}  // namespace

// Creates the resolver on first use and keeps it for later calls, so callers must not delete it.
// The mutex covers the creation, not the queries made afterwards. If allocation fails the member
// stays null and the next call tries again.
COsDnsResolver* COsMonitor::Resolver() {
  std::lock_guard<std::mutex> guard(m_mutexResolver);
  if (!m_posdnsresolver) m_posdnsresolver = OsMemNew(COsDnsResolver);
  return m_posdnsresolver;
}

COsDeviceList* COsMonitor::MonitorGetSnapshot(bool a_blFromService, bool a_blConnected, EOSUSBWIRE a_eosusbwire) {
  // The service's files take precedence over a_blConnected. A wire that is neither network nor USB
  // falls through to the choices below.
  if (a_blFromService && IsNetworkWire(a_eosusbwire)) return SnapshotFromListFile("net.list", a_eosusbwire);
  if (a_blFromService && a_eosusbwire == OS_USBWIRE_USB) return SnapshotFromListFile("usb.list", a_eosusbwire);
  // The wire is not looked at here: the connected list is copied without a key.
  if (a_blConnected) return m_poslistConnected ? COsDeviceList::GetSnapshot(m_poslistConnected, nullptr) : nullptr;
  if (a_eosusbwire == OS_USBWIRE_USB) {
    OsUsbFind* key = new (std::nothrow) OsUsbFind();
    if (!key || !m_poslistFilter) {
      delete key;
      return nullptr;
    }
    // The key carries just the wire, to ask for the USB records of the filter list.
    key->eosusbwire = OS_USBWIRE_USB;
    COsDeviceList* copy = COsDeviceList::GetSnapshot(m_poslistFilter, key);
    delete key;
    return copy;
  }
  if (IsNetworkWire(a_eosusbwire)) return m_posdnsmonitor ? m_posdnsmonitor->CacheGetSnapshot() : nullptr;
  return nullptr;
}

COsDeviceList* COsMonitor::SnapshotFromListFile(const char* a_szName, EOSUSBWIRE a_eosusbwire) {
  if (!m_posmonitoronline || !m_posmonitoronline->IsOnline()) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice is offline...");
    return nullptr;
  }
  char* text = ReadServiceFile(OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists", a_szName, a_eosusbwire == OS_USBWIRE_USB);
  if (!text) return nullptr;
  COsDeviceList* working = OsMemNew(COsDeviceList);
  EOSSTS sts = working ? working->Load(false, text) : OS_STS_FAIL;
  OsMemFree(text);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    OsMemDelete(working);
    return nullptr;
  }
  // Hosts are settled before KeepSupported runs, so that the result is built from the updated
  // records.
  if (a_eosusbwire == OS_USBPIPE_STATICIP) ResolveStaticipHosts(working);
  COsDeviceList* result = KeepSupported(working, a_eosusbwire);
  OsMemDelete(working);
  return result;
}

// Static-IP scanners named by host in this model's filter get that name
// and its address now (the last filter of a vendor and product id wins).
void COsMonitor::ResolveStaticipHosts(COsDeviceList* a_poslistWorking) {
  char name[512] = "";
  COsString::SStrPrintf(name, sizeof name, "%s.filter", OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
  // The name comes from configuration and becomes part of a path. If it is refused, the records
  // stay as they were loaded.
  if (!OsFileIsSafeComponent(name)) return;
  char* text = ReadServiceFile(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, "filters", name,
                               false);
  if (!text) return;
  COsDeviceList* filter = OsMemNew(COsDeviceList);
  EOSSTS sts = filter ? filter->Load(false, text) : OS_STS_FAIL;
  OsMemFree(text);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...");
    OsMemDelete(filter);
    return;
  }
  COsDnsResolver* resolver = Resolver();
  OsUsbFind* wanted = filter->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; wanted; wanted = filter->LinkGetNext(wanted)) {
    if (wanted->eosusbwire != OS_USBPIPE_STATICIP || !wanted->szHostName[0]) continue;
    OsUsbFind* record = a_poslistWorking->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
    for (; record; record = a_poslistWorking->LinkGetNext(record)) {
      // Vendor and product id are the whole match, so two static-IP scanners with the same pair
      // both get this filter's host name.
      if (record->eosusbwire != OS_USBPIPE_STATICIP || record->lVid != wanted->lVid || record->lPid != wanted->lPid)
        continue;
      COsString::SStrCpy(record->szHostName, sizeof record->szHostName, wanted->szHostName);
      // Without a resolver the record still takes the new name, but keeps the address from the
      // list file.
      if (resolver) resolver->QueryA(record->szHostName, record->szIpv4, sizeof record->szIpv4);
    }
    // Pairs with the lock taken for this one filter record; the next matching record locks the
    // working list again.
    a_poslistWorking->LinkUnlock();
  }
  filter->LinkUnlock();
  OsMemDelete(filter);
}

COsDeviceList* COsMonitor::KeepSupported(COsDeviceList* a_poslistWorking, EOSUSBWIRE a_eosusbwire) {
  COsDeviceList* result = nullptr;
  bool failed = false;
  OsUsbFind* record = a_poslistWorking->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true);
  for (; record && !failed; record = a_poslistWorking->LinkGetNext(record)) {
    // The wire must match exactly: asking for OS_USBWIRE_WIFI leaves out OS_USBWIRE_ETHER records,
    // although both come from net.list.
    if (record->eosusbwire != a_eosusbwire) continue;
    // Without a supported list, every record of the requested wire is kept.
    if (m_poslistSupported) {
      // Any wire of the model counts: a library declares its network
      // models once.
      OsUsbFind* supported = m_poslistSupported->FindAndLock(__FUNCTION__, __FILE__, __LINE__, record, true, false);
      // The list can be unlocked at once because the pointer is just tested for null afterwards,
      // not followed.
      m_poslistSupported->LinkUnlock();
      if (!supported) continue;
    }
    // The list is created at the first record that qualifies, so no match gives null and not an
    // empty list.
    if (!result && !(result = OsMemNew(COsDeviceList))) {
      failed = true;
    } else if (!result->LinkCreate(record)) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> LinkCreate failed...");
      failed = true;
    }
  }
  a_poslistWorking->LinkUnlock();
  if (failed) OsMemDelete(result);
  return result;
}
