// The device monitor of a facade built in monitor modes 1 to 4.  Until the
// device monitor service fills it in, it accepts those modes, keeps what it
// is given (the change callback and the connection-changed callback among
// it) and watches nothing.
#ifndef OS_COSMONITOR_H
#define OS_COSMONITOR_H

#include <cstddef>

#include "os/os_cosusb.h"
#include "os/os_types.h"

class COsMonitor {
 public:
  COsMonitor(EOSUSBMONITORMODE a_eosusbmonitormode, const char* a_szDeviceList, const char* a_szName,
             OsUsbMonitorCallback a_pfnCallback, const void* a_pvArgument, bool a_blButtons, char* a_szStatus,
             size_t a_sizeStatus, bool a_blUseNewPnpList, bool a_blSkipStale);
  ~COsMonitor();
  COsMonitor(const COsMonitor&) = delete;
  COsMonitor& operator=(const COsMonitor&) = delete;

  // Changes that the scanner service's lists report go to this procedure.
  void MonitorNewPnpListSetCallback(EOSSTS (*a_pfnProcedure)(void*), void* a_pvArgument, COsUsb* a_posusbOwner);

  // False for a mode the monitor refuses.
  bool IsValid() const { return m_blValid; }
  EOSUSBMONITORMODE Mode() const { return m_eosusbmonitormode; }
  const char* Name() const { return m_szName; }
  OsUsbMonitorCallback Callback() const { return m_pfnCallback; }
  const void* Argument() const { return m_pvArgument; }
  EOSSTS (*ConnectionCallback() const)(void*) { return m_pfnConnectionChanged; }
  void* ConnectionArgument() const { return m_pvConnectionChanged; }

 private:
  EOSUSBMONITORMODE m_eosusbmonitormode;
  bool m_blValid = false;
  char m_szName[64] = "";
  OsUsbMonitorCallback m_pfnCallback = nullptr;
  const void* m_pvArgument = nullptr;
  bool m_blButtons = false;
  bool m_blUseNewPnpList = false;
  EOSSTS (*m_pfnConnectionChanged)(void*) = nullptr;
  void* m_pvConnectionChanged = nullptr;
  COsUsb* m_posusbOwner = nullptr;
};

#endif
