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

COsFile* NewFile() {
  COsFile* file = new (std::nothrow) COsFile();
  if (!file)
    OSLOG(OS_LOG_ERROR, "OsMemNew failed...");
  else
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)file, 8, "COsFile");
  return file;
}

}  // namespace

void COsMonitorOnline::OnlinePath(char* a_szPath, unsigned long a_u32Size) {
  OsUsbListsFolder(a_szPath, a_u32Size);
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
  m_blIsService = OsUsbIsServiceProcess();

  switch (a_eosusbmonitormode) {
    case OS_USBMONITORMODE_SERVICE:
      // The service has no file object until SetOnline holds the lock, so
      // that it never answers online before it is.
      m_eosusbmonitormode = a_eosusbmonitormode;
      break;
    case OS_USBMONITORMODE_FILTER:
    case OS_USBMONITORMODE_CALLBACK:
    case OS_USBMONITORMODE_ONLINE:
      m_eosusbmonitormode = a_eosusbmonitormode;
      m_posfile = NewFile();
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unrecognized monitor mode...%d", (int)a_eosusbmonitormode);
      m_eosusbmonitormode = OS_USBMONITORMODE_CALLBACK;
      break;
  }
}

COsMonitorOnline::~COsMonitorOnline() {
  m_blDestroying = true;
  // A test running on another thread gives up at its next step; the file
  // object it uses goes only once it has.
  while (m_iTesting.load() != 0) COsTime::Sleep(10, __FILE__, __LINE__);
  if (IsServiceMode()) {
    SetOffline();
    return;
  }
  delete m_posfile;
  m_posfile = nullptr;
}

bool COsMonitorOnline::IsServiceMode() { return m_eosusbmonitormode == OS_USBMONITORMODE_SERVICE; }

void COsMonitorOnline::SetOnline() {
  if (!IsServiceMode()) {
    OSLOG(OS_LOG_ERROR, "Mode should be monitor...%d", (int)m_eosusbmonitormode);
    return;
  }
  if (m_posfile) {
    OSLOG(OS_LOG_ERROR, "We're already online...");
    return;
  }
  COsFile* file = NewFile();
  if (!file) return;
  EOSSTS sts = file->Open(m_szOnline, OS_FILEOPEN_ALWAYS, OS_FILEACCESS_READWRITE, OS_FILESHARE_READWRITE);
  if (sts == OS_STS_SUCCESS) sts = file->Lock(0, 1, 3000, "COsMonitorOnline::SetOnline", true);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to lock the online file...<%s> %d", m_szOnline, (int)sts);
    delete file;
    return;
  }
  m_posfile = file;
}

void COsMonitorOnline::SetOffline() {
  if (!IsServiceMode()) {
    OSLOG(OS_LOG_ERROR, "Mode should be monitor...%d", (int)m_eosusbmonitormode);
    return;
  }
  // Closing the file drops the lock.
  delete m_posfile;
  m_posfile = nullptr;
  COsFile::Delete(m_szOnline, OS_FILETYPE_FILE, 0, false);
}

bool COsMonitorOnline::IsOnline() {
  if (IsServiceMode() || m_blIsService) return m_posfile != nullptr;
  ++m_iTesting;
  bool online = m_posfile && !m_blDestroying && ServiceProcessRuns();
  if (online) OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsMonitorOnline::IsOnline: testing...<%s>", m_szOnline);
  online = online && WaitFor(&COsMonitorOnline::FileExists) && WaitFor(&COsMonitorOnline::FileOpens);
  if (online) {
    online = WaitFor(&COsMonitorOnline::LockHeldElsewhere);
    m_posfile->Close();
  }
  if (!online) OSLOG(OS_LOG_ERROR, "vsscannerservice is offline...");
  --m_iTesting;
  return online;
}

bool COsMonitorOnline::ServiceProcessRuns() {
  if (IsQuortstAsVsScannerService()) return true;
  return COsThread::FindProcessByName(OsUsbCfgText(OS_CFGSECTION_BRAND, OS_CFGTAG_SERVICENAME), 0, nullptr, 0,
                                      nullptr) == OS_STS_SUCCESS;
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

// Only a regular file is the marker: a FIFO in its place would hold the
// open until some writer came.
bool COsMonitorOnline::FileOpens() { return m_posfile->OpenRegular(m_szOnline, OS_FILEACCESS_READ) == OS_STS_SUCCESS; }

// The service holds the write lock on byte 0 for as long as it runs: only
// a lock held by another process (4) says so, never a lock test that fails.
bool COsMonitorOnline::LockHeldElsewhere() { return m_posfile->TestLock(0, 1) == OS_STS_BUSY; }
