#include "os/os_cosmonitoronline.h"

#include <cctype>
#include <cstring>
#include <new>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"

namespace {

const int kWaitMs = 5000;
const int kPeriodMs = 100;

bool ApplicationIsService() {
  std::string application = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION);
  for (char& c : application) c = (char)tolower((unsigned char)c);
  return application.find("vsscannerservice") != std::string::npos;
}

}  // namespace

void COsMonitorOnline::OnlinePath(char* a_szPath, unsigned long a_u32Size) {
  COsFile::PathSet(a_szPath, a_u32Size, OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED));
  COsFile::PathAppend(a_szPath, a_u32Size, "vsscannerservice");
  COsFile::PathAppend(a_szPath, a_u32Size, "lists");
  COsFile::PathAppend(a_szPath, a_u32Size, "online");
}

COsMonitorOnline::COsMonitorOnline(EOSUSBMONITORMODE a_eosusbmonitormode) {
  OnlinePath(m_szOnline, sizeof m_szOnline);
  char lists[512];
  COsString::SStrCpy(lists, sizeof lists, m_szOnline);
  char* name = nullptr;
  unsigned long folder = 0;
  COsFile::PathSplit(lists, &folder, &name);
  if (folder) {
    lists[folder] = 0;
    if (!COsFile::Exists(lists)) COsFile::Create(lists);
  }
  m_blIsService = ApplicationIsService() || IsQuortstAsVsScannerService();

  switch (a_eosusbmonitormode) {
    case OS_USBMONITORMODE_FILTER:
    case OS_USBMONITORMODE_SERVICE:
    case OS_USBMONITORMODE_CALLBACK:
    case OS_USBMONITORMODE_ONLINE:
      m_posfile = new (std::nothrow) COsFile();
      if (!m_posfile) OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized monitor mode...%d", (int)a_eosusbmonitormode);
      break;
  }
}

COsMonitorOnline::~COsMonitorOnline() {
  m_blDestroying = true;
  delete m_posfile;
  m_posfile = nullptr;
}

bool COsMonitorOnline::IsOnline() {
  if (m_blIsService) return m_posfile != nullptr;
  bool online = m_posfile && !m_blDestroying;
  if (online && !IsQuortstAsVsScannerService()) {
    online = COsThread::FindProcessByName(OsUsbCfgText(OS_CFGSECTION_BRAND, OS_CFGTAG_SERVICENAME), 0, nullptr, 0,
                                          nullptr) == OS_STS_SUCCESS;
  }
  online = online && WaitFor(&COsMonitorOnline::FileExists) && WaitFor(&COsMonitorOnline::FileOpens);
  if (online) {
    online = WaitFor(&COsMonitorOnline::LockHeldElsewhere);
    m_posfile->Close();
  }
  if (!online) OSLOG(OS_LOG_ERROR, "vsscannerservice is offline...");
  return online;
}

// Each step is tried every 100 ms for up to 5 s, with one try at least, and
// given up as soon as the object is being destroyed.
bool COsMonitorOnline::WaitFor(bool (COsMonitorOnline::*a_pfnTry)()) {
  for (int waited = 0;; waited += kPeriodMs) {
    if (m_blDestroying) return false;
    if ((this->*a_pfnTry)()) return true;
    if (waited >= kWaitMs) return false;
    COsTime::Sleep(kPeriodMs, __FILE__, __LINE__);
  }
}

bool COsMonitorOnline::FileExists() { return COsFile::Exists(m_szOnline); }

bool COsMonitorOnline::FileOpens() {
  return m_posfile->Open(m_szOnline, OS_FILEOPEN_EXISTING, OS_FILEACCESS_READ, OS_FILESHARE_READWRITE) ==
         OS_STS_SUCCESS;
}

// The service holds the write lock on byte 0 for as long as it runs.
bool COsMonitorOnline::LockHeldElsewhere() { return m_posfile->TestLock(0, 1) != OS_STS_SUCCESS; }
