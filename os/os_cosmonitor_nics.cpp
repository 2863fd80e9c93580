// Adapter requests: a filter client reads the service's nic.list and
// writes revert and scan requests; in the service they go to the mDNS
// source.
#include <cstring>

#include "os/os_coscfg.h"
#include "os/os_cosdnsmonitor.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosmonitor.h"
#include "os/os_cosmonitoronline.h"
#include "os/os_cosstring.h"
#include "os/os_costime.h"
#include "os/os_cosusb_impl.h"

namespace {

// Passes network adapter requests along by one of two routes, chosen by the monitor's mode. In
// service mode the calls go straight to the mDNS source and fail when there is none. In filter
// mode NicsGet reads a list file, while revert and scan requests are written as small XML texts to
// a path the caller supplies. Other modes are logged as errors and refused.
const int kFileLockMs = 10000;
const char kEmptyNicList[] = "<niclist>\n</niclist>";

}  // namespace

char* COsMonitor::NicsGet() {
  if (m_eosusbmonitormode == OS_USBMONITORMODE_SERVICE) return m_posdnsmonitor ? m_posdnsmonitor->NicsGet() : nullptr;
  if (m_eosusbmonitormode != OS_USBMONITORMODE_FILTER) {
    OSLOG(OS_LOG_ERROR, "unsupported mode...%d", (int)m_eosusbmonitormode);
    return nullptr;
  }
  // The list file can outlast the service that wrote it, so it is not read while the service is
  // offline.
  if (!m_posmonitoronline || !m_posmonitoronline->IsOnline()) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> vsscannerservice is offline...");
    return nullptr;
  }
  char path[512] = "";
  OsUsbServiceFolder(path, sizeof path, OS_CFGTAG_ROOTCOMMONDIRECTORY, "lists");
  // The folder is created before the file name is appended, since the same buffer then holds the
  // full path.
  if (!COsFile::Exists(path)) COsFile::Create(path);
  COsFile::PathAppend(path, sizeof path, "nic.list");
  char* text = nullptr;
  unsigned long read = 0;
  EOSSTS sts = COsFile::ReadFile(path, &text, true, 0, &read, kFileLockMs);
  if (sts == OS_STS_SUCCESS && text) return text;
  OsMemFree(text);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> OsFileReadFile failed...<%s> %d", path, (int)sts);
  // A failed read yields an empty list instead of null, in memory from the same allocator as a
  // list that was read, so the caller frees both alike. The text needs 21 of the 64 bytes,
  // terminator included.
  char* empty = (char*)OsMemAlloc(64);
  if (!empty) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> OsMemAlloc failed...");
    return nullptr;
  }
  COsString::SStrCpy(empty, 64, kEmptyNicList);
  return empty;
}

bool COsMonitor::NicsSet(const char* a_szArg1, const char* a_szArg2) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> NicsSet...");
  if (m_eosusbmonitormode != OS_USBMONITORMODE_SERVICE) {
    OSLOG(OS_LOG_ERROR, "not valid for this mode...%d", (int)m_eosusbmonitormode);
    return false;
  }
  return m_posdnsmonitor && m_posdnsmonitor->NicsSet(a_szArg1, a_szArg2);
}

// True means the request file was written, not that the request has been carried out.
bool COsMonitor::WriteNetRequest(const char* a_szPath, const char* a_szText) {
  if (!a_szPath) return false;
  EOSSTS sts = COsFile::WriteFile(a_szPath, a_szText, false, false, kFileLockMs, 0);
  if (sts == OS_STS_SUCCESS) return true;
  OSLOG(OS_LOG_ERROR, "OsFileWriteFile failed...<%s> %d", a_szPath, (int)sts);
  return false;
}

bool COsMonitor::NicsRevert(const char* a_szArg1, const char* a_szArg2) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> NicsRevert...");
  if (m_eosusbmonitormode == OS_USBMONITORMODE_SERVICE)
    return m_posdnsmonitor && m_posdnsmonitor->NicsRevert(a_szArg1, a_szArg2);
  if (m_eosusbmonitormode != OS_USBMONITORMODE_FILTER) {
    OSLOG(OS_LOG_ERROR, "unsupported mode...%d", (int)m_eosusbmonitormode);
    return false;
  }
  // In filter mode the first argument is the path of the request file and the second is not used.
  return WriteNetRequest(a_szArg1, "<net>\n\t<revert>true</revert>\n</net>");
}

bool COsMonitor::NicsScanSsid(const char* a_szArg1, const char* a_szArg2, COsThread* a_posthread) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> NicsScanSsid(%p,%p,%p)...", (const void*)a_szArg1, (const void*)a_szArg2,
           (void*)a_posthread);
  if (m_eosusbmonitormode == OS_USBMONITORMODE_SERVICE)
    return m_posdnsmonitor && m_posdnsmonitor->NicsScanSsid(a_szArg1, a_szArg2, a_posthread);
  if (m_eosusbmonitormode != OS_USBMONITORMODE_FILTER) {
    OSLOG(OS_LOG_ERROR, "unsupported mode...%d", (int)m_eosusbmonitormode);
    return false;
  }
  OsTimeRecord now;
  COsTime::GetLocalTime(&now, 0, nullptr);
  char stamp[32] = "";
  COsTime::GetStringTime(&now, stamp, sizeof stamp);
  // The fixed text takes 64 characters and the stamp at most 31, so 95 plus the terminator fit in
  // 256.
  char text[256];
  COsString::SStrPrintf(text, sizeof text, "<net>\n\t<scanssid>true</scanssid>\n\t<timestamp>%s</timestamp>\n</net>",
                        stamp);
  return WriteNetRequest(a_szArg1, text);
}
