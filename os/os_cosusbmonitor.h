// The USB source of the scanner service: a udev reader over the supported
// scanners, the list of the USB devices it has seen, and the debug dump of
// a device record that the monitor's callbacks use.
#ifndef OS_COSUSBMONITOR_H
#define OS_COSUSBMONITOR_H

#include "os/os_coslinuxudevadm.h"
#include "os/os_cosusb.h"
#include "os/os_types.h"

class COsDeviceList;

class COsUsbMonitor {
 public:
  explicit COsUsbMonitor(COsDeviceList* a_poslistSupported);
  virtual ~COsUsbMonitor();
  COsUsbMonitor(const COsUsbMonitor&) = delete;
  COsUsbMonitor& operator=(const COsUsbMonitor&) = delete;

  // 0 on success, 1 on failure.
  EOSSTS MonitorStart(OsUsbMonitorFindCallback a_pfnCallback, void* a_pvArgument);
  void MonitorStop();
  // A copy of the device list, owned by the caller; null when it is empty.
  COsDeviceList* CacheGetSnapshot();
  // Brings the device list in line with a list of the attached devices.
  void UpdateCache(COsDeviceList* a_poslistCurrent);
  COsDeviceList* DeviceList() const { return m_poslist; }

 protected:
  virtual COsLinuxUdevadm* NewSource(COsDeviceList* a_poslistSupported);

 private:
  COsDeviceList* m_poslist;
  COsDeviceList* m_poslistSupported;
  OsUsbMonitorFindCallback m_pfnCallback = nullptr;
  void* m_pvArgument = nullptr;
  COsLinuxUdevadm* m_poslinuxudevadm = nullptr;
};

// Logs every field group of a record under a title while debug logging is
// on; nothing otherwise.
void PrintEvent(const char* a_szTitle, OsUsbFind* a_posusbfind);

#endif
