#include "os/os_cosmonitor.h"

#include "os/os_coslog.h"
#include "os/os_cosstring.h"

COsMonitor::COsMonitor(EOSUSBMONITORMODE a_eosusbmonitormode, const char*, const char* a_szName,
                       OsUsbMonitorCallback a_pfnCallback, const void* a_pvArgument, bool a_blButtons, char*, size_t,
                       bool a_blUseNewPnpList, bool)
    : m_eosusbmonitormode(a_eosusbmonitormode),
      m_pfnCallback(a_pfnCallback),
      m_pvArgument(a_pvArgument),
      m_blButtons(a_blButtons),
      m_blUseNewPnpList(a_blUseNewPnpList) {
  if (a_eosusbmonitormode < OS_USBMONITORMODE_FILTER || a_eosusbmonitormode > OS_USBMONITORMODE_ONLINE) {
    OSLOG(OS_LOG_ERROR, "Unrecognized monitor mode...%d", (int)a_eosusbmonitormode);
    return;
  }
  m_blValid = true;
  if (a_eosusbmonitormode == OS_USBMONITORMODE_CALLBACK && a_szName) {
    // A name longer than the monitor keeps is cut rather than lost.
    COsString::SStrPrintf(m_szName, sizeof m_szName, "%s", a_szName);
  }
}

COsMonitor::~COsMonitor() {}

void COsMonitor::MonitorNewPnpListSetCallback(EOSSTS (*a_pfnProcedure)(void*), void* a_pvArgument,
                                              COsUsb* a_posusbOwner) {
  m_pfnConnectionChanged = a_pfnProcedure;
  m_pvConnectionChanged = a_pvArgument;
  m_posusbOwner = a_posusbOwner;
}
