// One model's filter taken again while the service runs: the devices it no
// longer names leave, the devices it names now arrive, and nothing of the
// other models is touched, so that one client's filter handshake does not
// make every client see its scanner go and come back.
#include <strings.h>

#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsmonitor.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbmonitor.h"

namespace {

const unsigned long kFilterLockMs = 10000;

std::vector<OsUsbFind> RecordsOf(COsDeviceList* a_plist) {
  std::vector<OsUsbFind> records;
  if (!a_plist) return records;
  for (OsUsbFind* p = a_plist->LinkGetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true); p;
       p = a_plist->LinkGetNext(p))
    records.push_back(*p);
  a_plist->LinkUnlock();
  return records;
}

// Whether a list holds the device, matched as an arrival is matched (for
// a filter: whether it names the device).
bool Holds(COsDeviceList* a_plist, OsUsbFind a_record) {
  OsUsbFind* found = a_plist->FindAndLock(__FUNCTION__, __FILE__, __LINE__, &a_record, false, false);
  a_plist->LinkUnlock();
  return found != nullptr;
}

}  // namespace

void COsMonitor::FilterReloadModel(const char* a_szModel) {
  if (m_eosusbmonitormode != OS_USBMONITORMODE_SERVICE || m_blStop) return;
  if (!OsMonitorIsPlainName(a_szModel)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> COsMonitor::FilterReloadModel: not a model name...<%s>", a_szModel ? a_szModel : "");
    return;
  }
  OSLOG(OS_LOG_INFO, "usbpnp>>> COsMonitor::FilterReloadModel: <%s>", a_szModel);
  // The model's new filter: none when its file is gone or unreadable, or
  // when the service is to ignore the model.
  std::string text;
  char path[512];
  if (GetForceProbe(a_szModel) != 0 &&
      OsFilePathJoin(path, sizeof path, m_szFilters, (std::string(a_szModel) + ".filter").c_str())) {
    char* read = nullptr;
    if (COsFile::ReadFile(path, &read, true, 0, nullptr, kFilterLockMs) == OS_STS_SUCCESS && read) text = read;
    OsMemFree(read);
  }
  COsDeviceList* fresh = new (std::nothrow) COsDeviceList();
  if (!fresh || (!text.empty() && fresh->Load(false, text.c_str()) != OS_STS_SUCCESS)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Load failed...<%s>", text.c_str());
    delete fresh;
    return;
  }
  // What the sources hold, taken before the reports are held back: a
  // source reports with its own list locked.
  COsDeviceList* usb = m_posusbmonitor ? m_posusbmonitor->CacheGetSnapshot() : nullptr;
  COsDeviceList* network = m_posdnsmonitor ? m_posdnsmonitor->CacheGetSnapshot() : nullptr;
  {
    std::lock_guard<std::recursive_mutex> sources(m_mutexSources);
    // The model's devices that the new filter no longer names leave while
    // the old filter still holds them, as their source's removal would.
    for (OsUsbFind& listed : RecordsOf(m_poslistConnected)) {
      if (strcasecmp(listed.szFolder, a_szModel) != 0 || Holds(fresh, listed)) continue;
      listed.eosusbmonitoraction = OS_USBMONITORACTION_REMOVED;
      if (listed.eosusbwire == OS_USBWIRE_USB)
        CallbackUsb(&listed);
      else
        CallbackDns(&listed);
    }
    // The model's filter records replaced; the other models' stay.
    std::vector<OsUsbFind> kept;
    for (const OsUsbFind& record : RecordsOf(m_poslistFilter))
      if (strcasecmp(record.szFolder, a_szModel) != 0) kept.push_back(record);
    m_poslistFilter->LinkRemoveAll();
    for (OsUsbFind& record : kept) m_poslistFilter->LinkCreate(&record);
    if (!text.empty()) FilterAdd(text.c_str());
    // The devices the sources hold that a filter names now, and that are
    // not listed yet, arrive.  One that went meanwhile is taken away again
    // by its own removal, which waited.
    auto arrive = [this](COsDeviceList* a_psource, void (COsMonitor::*a_pfnReport)(OsUsbFind*)) {
      for (OsUsbFind& present : RecordsOf(a_psource)) {
        if (!Holds(m_poslistFilter, present) || Holds(m_poslistConnected, present)) continue;
        present.eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
        (this->*a_pfnReport)(&present);
      }
    };
    arrive(usb, &COsMonitor::CallbackUsb);
    arrive(network, &COsMonitor::CallbackDns);
  }
  delete fresh;
  delete usb;
  delete network;
  // The model's list file shows the outcome, also when nothing changed.
  OsUsbFind* model = new (std::nothrow) OsUsbFind();
  if (!model) return;
  COsString::SStrCpy(model->szFolder, sizeof model->szFolder, a_szModel);
  UpdatePnpListFiles(model);
  delete model;
}
