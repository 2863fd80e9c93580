// The one object through which the device-access facade finds devices: it
// owns the concrete probe the scanner-service decision chooses and forwards
// every operation to it, and for the list probes it can watch the list file
// and probe again after each change.
#ifndef OS_COSUSBPROBE_H
#define OS_COSUSBPROBE_H

#include "os/os_cosusbpipe.h"
#include "os/os_types.h"

class COsFile;
class COsUsb;
class COsUsbPnpList;
class COsUsbProbeLegacy;
class COsUsbProbeNewPnpList;
class COsUsbProbePnpList;
struct COpenUsb;

class COsUsbProbe {
 public:
  COsUsbProbe(COsUsb* a_posusb, COsUsbPnpList* a_posusbpnplist, bool a_blUseNewPnpList);
  ~COsUsbProbe();
  COsUsbProbe(const COsUsbProbe&) = delete;
  COsUsbProbe& operator=(const COsUsbProbe&) = delete;
  // False when no concrete probe could be made.
  bool IsInitialized() const { return m_plegacy || m_ppnplist || m_pnewpnplist; }

  void SetOpenUsb(COpenUsb* a_popenusb);
  EOSSTS RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig);
  EOSSTS Probe();
  bool IsSimulation();
  OsUsbInfo* GetFirst();
  OsUsbInfo* GetNext();
  OsUsbInfo* GetFirstOnline();
  OsUsbInfo* GetNextOnline();
  OsUsbInfo* GetFirstFilter();
  OsUsbInfo* GetNextFilter();
  bool Online(OsUsbFind* a_posusbfind, COsFile* a_posfile);

  // Starts watching the list file; true also when it already runs or is
  // not needed.
  bool MonitorStart();
  EOSSTS MonitorStartCallback(void* a_pvMonitor);

 private:
  COsUsbProbeLegacy* m_plegacy = nullptr;
  COsUsbProbePnpList* m_ppnplist = nullptr;
  COsUsbProbeNewPnpList* m_pnewpnplist = nullptr;
  COsFile* m_posfileMonitor = nullptr;
};

// The plain callback of the file monitor; its argument is the monitor.
EOSSTS COsUsbProbeMonitorStartCallbackLaunchpad(void* a_pvOsFile);

#endif
