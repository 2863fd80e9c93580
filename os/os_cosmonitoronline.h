// Whether the scanner service runs: its process is there and it holds the
// write lock on byte 0 of its online file.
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
