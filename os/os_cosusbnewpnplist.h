// Watches the scanner service's lists folder for the device monitor
// service: tells it when the model's device list or the service's online
// state changed and when a new event text appeared, and turns the current
// device list into arrivals and removals when asked.
#ifndef OS_COSUSBNEWPNPLIST_H
#define OS_COSUSBNEWPNPLIST_H

#include <atomic>
#include <cstdint>
#include <string>

#include "os/os_types.h"

class COsDeviceList;
class COsFile;
class COsMonitor;
class COsThread;

// A null text: poll again; a text: the whole events text, valid during the
// call.  The result is not used.
typedef EOSSTS (*OsUsbNewPnpListCallback)(void* a_pvArgument, const char* a_szText);

class COsUsbNewPnpList {
 public:
  explicit COsUsbNewPnpList(COsMonitor* a_posmonitor);
  ~COsUsbNewPnpList();
  COsUsbNewPnpList(const COsUsbNewPnpList&) = delete;
  COsUsbNewPnpList& operator=(const COsUsbNewPnpList&) = delete;

  // 0 started; 1 already running or a start that failed.
  EOSSTS MonitorStart(OsUsbNewPnpListCallback a_pfnCallback, void* a_pvArgument);
  // Safe at any time and more than once, but not from the monitor's threads.
  void MonitorStop();
  // The changes since the last Poll (devices marked added or removed), owned
  // by the caller; null when there is nothing to report.  Not reentrant.
  COsDeviceList* Poll();

  void Callback();
  static EOSSTS CallbackLaunchpad(void* a_pvOsFile);
  void MonitorVss(COsThread* a_posthread);
  static void* MonitorVssLaunchpad(void* a_pvThread);
  int FileCompare() { return 1; }

 private:
  void Offline();
  bool ServiceOnline();
  void Notify(const char* a_szText);

  char m_szPnpList[512];
  // 0: no list (service offline, file absent, unreadable or empty).  Read by
  // the presence thread while the folder callback writes it.
  std::atomic<uint16_t> m_u16ListSum;
  char m_szEvents[512];
  uint16_t m_u16EventsSum;
  COsFile* m_posfileMonitor;
  COsThread* m_posthread;
  COsDeviceList* m_posdevicelist;
  uint16_t m_u16PollSum;
  OsUsbNewPnpListCallback m_pfnCallback;
  void* m_pvCallbackArg;
  // A 16-bit sum misses changes that keep it: the texts themselves are
  // compared.
  std::string m_strList;
  std::string m_strEvents;
  std::string m_strPoll;
  std::string m_strOnline;
};

#endif
