// Whether the scanner service runs: its process is there and it holds the
// write lock on byte 0 of its online file.  The service itself (mode 2)
// announces itself with SetOnline and withdraws with SetOffline; every
// other process asks IsOnline.
#ifndef OS_COSMONITORONLINE_H
#define OS_COSMONITORONLINE_H

#include <atomic>

#include "os/os_cosusb.h"
#include "os/os_types.h"

class COsFile;

class COsMonitorOnline {
 public:
  explicit COsMonitorOnline(EOSUSBMONITORMODE a_eosusbmonitormode);
  ~COsMonitorOnline();
  COsMonitorOnline(const COsMonitorOnline&) = delete;
  COsMonitorOnline& operator=(const COsMonitorOnline&) = delete;

  // The service only: creates the online file and holds its byte-0 lock
  // until SetOffline (or the process ends).
  void SetOnline();
  // The service only: lets the lock go and deletes the online file.
  void SetOffline();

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
  bool IsServiceMode();
  bool ServiceProcessRuns();

  EOSUSBMONITORMODE m_eosusbmonitormode = OS_USBMONITORMODE_CALLBACK;
  bool m_blIsService = false;
  char m_szOnline[512] = "";
  // In the service, the open and locked online file while online; elsewhere
  // the file object used for each test.
  COsFile* m_posfile = nullptr;
  std::atomic<bool> m_blDestroying{false};
  // Tests running on other threads, which destruction waits for.
  std::atomic<int> m_iTesting{0};
};

#endif
