// Whether the scanner service runs: its process is there and it holds the
// write lock on byte 0 of its online file.
#ifndef OS_COSMONITORONLINE_H
#define OS_COSMONITORONLINE_H

#include <atomic>

#include "os/os_types.h"

class COsFile;

// The monitor mode of a device-access facade: 0 device session, 1 filter
// client, 2 the device monitor service, 3 change client, 4 online client.
enum EOSUSBMONITORMODE : unsigned int {
  OS_USBMONITORMODE_NONE = 0,
  OS_USBMONITORMODE_FILTER = 1,
  OS_USBMONITORMODE_SERVICE = 2,
  OS_USBMONITORMODE_CALLBACK = 3,
  OS_USBMONITORMODE_ONLINE = 4,
};

class COsMonitorOnline {
 public:
  explicit COsMonitorOnline(EOSUSBMONITORMODE a_eosusbmonitormode);
  ~COsMonitorOnline();
  COsMonitorOnline(const COsMonitorOnline&) = delete;
  COsMonitorOnline& operator=(const COsMonitorOnline&) = delete;

  // Each of the three waits lasts up to 5 s, so one test may take about 15 s
  // when the service is starting.
  bool IsOnline();

  // The online file: RootCommonDirectoryShared/vsscannerservice/lists/online.
  static void OnlinePath(char* a_szPath, unsigned long a_u32Size);

 private:
  bool WaitFor(bool (COsMonitorOnline::*a_pfnTry)());
  bool FileExists();
  bool FileOpens();
  bool LockHeldElsewhere();

  char m_szOnline[512] = "";
  bool m_blIsService = false;
  COsFile* m_posfile = nullptr;
  std::atomic<bool> m_blDestroying{false};
};

#endif
