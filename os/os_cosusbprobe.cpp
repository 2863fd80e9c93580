/*
 * Picks one of three concrete probes in the constructor and sends each later operation to
 * whichever pointer is set, so at most one of the three is non-null. When none could be made,
 * operations log an error and return a failure value. For the two list probes, MonitorStart hands
 * a file monitor a plain callback with this object as its argument. That callback passes later
 * changes on to MonitorStartCallback, which probes again through m_ppnplist if it is set.
 */
#include "os/os_cosusbprobe.h"

#include <new>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbprobelegacy.h"
#include "os/os_cosusbprobenewpnplist.h"
#include "os/os_cosusbprobepnplist.h"

namespace {

// This model's list file name: its folder name followed by ".pnp.list".
void ModelListName(char* a_szName, unsigned long a_u32Size) {
  COsString::SStrPrintf(a_szName, a_u32Size, "%s.pnp.list",
                        OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL));
}

}  // namespace

COsUsbProbe::COsUsbProbe(COsUsb* a_posusb, COsUsbPnpList* a_posusbpnplist, bool a_blUseNewPnpList) {
  unsigned int answer = COsUsb::IsVsScannerServiceAvailable(false, nullptr);
  bool made;
  // Answers 1 and 2 lead to a list probe, and a_blUseNewPnpList then decides which of the two;
  // with other answers the device bus is enumerated directly and that flag has no effect.
  if (answer != 1 && answer != 2) {
    made = (m_plegacy = new (std::nothrow) COsUsbProbeLegacy(a_posusb, a_posusbpnplist)) != nullptr;
  } else if (a_blUseNewPnpList) {
    char path[512], name[512];
    OsUsbServiceFolder(path, sizeof path, OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists");
    ModelListName(name, sizeof name);
    COsFile::PathAppend(path, sizeof path, name);
    made = (m_pnewpnplist = new (std::nothrow) COsUsbProbeNewPnpList(path)) != nullptr;
  } else {
    made = (m_ppnplist = new (std::nothrow) COsUsbProbePnpList(a_posusb, a_posusbpnplist)) != nullptr;
  }
  // After a failed allocation all three pointers stay null, which is what IsInitialized and the
  // forwarding macro test for.
  if (!made) OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
}

// The monitor goes first: its thread may be probing through the list probe
// right now, and stopping it waits for that to end.
COsUsbProbe::~COsUsbProbe() {
  delete m_posfileMonitor;
  m_posfileMonitor = nullptr;
  delete m_plegacy;
  m_plegacy = nullptr;
  delete m_ppnplist;
  m_ppnplist = nullptr;
  delete m_pnewpnplist;
  m_pnewpnplist = nullptr;
}

// Each operation goes to the one concrete probe there is.
#define PROBE_FORWARD(call, failure)                           \
  do {                                                         \
    if (m_plegacy) return m_plegacy->call;                     \
    if (m_ppnplist) return m_ppnplist->call;                   \
    if (m_pnewpnplist) return m_pnewpnplist->call;             \
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Not initialized...");       \
    return failure;                                            \
  } while (0)

// The empty second argument turns the macro's last statement into a plain return, as a void method
// needs.
void COsUsbProbe::SetOpenUsb(COpenUsb* a_popenusb) { PROBE_FORWARD(SetOpenUsb(a_popenusb), ); }

EOSSTS COsUsbProbe::RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig) {
  PROBE_FORWARD(RegisterDevicesForProbe(a_szDeviceList, a_szConfig), OS_STS_FAIL);
}

EOSSTS COsUsbProbe::Probe() { PROBE_FORWARD(Probe(), OS_STS_FAIL); }
bool COsUsbProbe::IsSimulation() { PROBE_FORWARD(IsSimulation(), false); }
// Null is also the end of a walk, so a caller looping over an uninitialized probe sees an empty
// list.
OsUsbInfo* COsUsbProbe::GetFirst() { PROBE_FORWARD(GetFirst(), nullptr); }
OsUsbInfo* COsUsbProbe::GetNext() { PROBE_FORWARD(GetNext(), nullptr); }
OsUsbInfo* COsUsbProbe::GetFirstOnline() { PROBE_FORWARD(GetFirstOnline(), nullptr); }
OsUsbInfo* COsUsbProbe::GetNextOnline() { PROBE_FORWARD(GetNextOnline(), nullptr); }
OsUsbInfo* COsUsbProbe::GetFirstFilter() { PROBE_FORWARD(GetFirstFilter(), nullptr); }
OsUsbInfo* COsUsbProbe::GetNextFilter() { PROBE_FORWARD(GetNextFilter(), nullptr); }

// Written out instead of using the macro because the legacy probe's Online takes no arguments.
bool COsUsbProbe::Online(OsUsbFind* a_posusbfind, COsFile* a_posfile) {
  if (m_plegacy) return m_plegacy->Online();
  if (m_ppnplist) return m_ppnplist->Online(a_posusbfind, a_posfile);
  if (m_pnewpnplist) return m_pnewpnplist->Online(a_posusbfind, a_posfile);
  OSLOG(OS_LOG_ERROR, "usbpnp>>> Not initialized...");
  return false;
}

bool COsUsbProbe::MonitorStart() {
  // The legacy probe has no list file, so there is nothing to start and that counts as success.
  if ((!m_ppnplist && !m_pnewpnplist) || m_posfileMonitor) return true;
  m_posfileMonitor = new (std::nothrow) COsFile();
  if (!m_posfileMonitor) {
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
    return false;
  }
  // The returned text belongs to this method, so it is released as soon as the flag has been read
  // from it.
  char* config = COsUsb::DeviceConfig(nullptr);
  bool useNew = UseNewPnpList(config);
  OsMemFree(config);
  const char* name = "COsUsbProbe::MonitorStart:pnp.list";
  EOSSTS sts;
  if (useNew) {
    char folder[512], file[512];
    OsUsbListsFolder(folder, sizeof folder);
    ModelListName(file, sizeof file);
    // Here folder and file name are passed separately, while the other branch passes one joined
    // path; both register this object as the callback argument.
    sts = m_posfileMonitor->MonitorStart(name, folder, file, COsUsbProbeMonitorStartCallbackLaunchpad, this);
  } else {
    char path[512];
    COsFile::PathSet(path, sizeof path, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED));
    COsFile::PathAppend(path, sizeof path, "pnp.list");
    sts = m_posfileMonitor->MonitorStart(name, path, COsUsbProbeMonitorStartCallbackLaunchpad, this);
  }
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "MonitorStart failed...");
    return false;
  }
  return true;
}

// A change, or the watched path vanishing, makes the list probe follow the
// file; the scanner service's lists are read at the next online check.
EOSSTS COsUsbProbe::MonitorStartCallback(void*) {
  if (m_ppnplist) m_ppnplist->Probe();
  return OS_STS_SUCCESS;
}

EOSSTS COsUsbProbeMonitorStartCallbackLaunchpad(void* a_pvOsFile) {
  COsFile* monitor = static_cast<COsFile*>(a_pvOsFile);
  if (!monitor) return OS_STS_SUCCESS;
  bool initial = false;
  void* argument = nullptr;
  monitor->MonitorGetInfo(&initial, nullptr, 0, nullptr, nullptr, &argument);
  // The monitor's initial call is not a change, so it must not set off a probe.
  if (initial || !argument) return OS_STS_SUCCESS;
  // The cast holds because MonitorStart registers a COsUsbProbe pointer as the argument.
  return static_cast<COsUsbProbe*>(argument)->MonitorStartCallback(monitor);
}
