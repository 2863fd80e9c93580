// The verbose listing of lsusb: a device starts at its "Bus " header and
// ends with an empty line; its descriptors follow, indented.
#include "os/os_coslinuxlsusb.h"

#include <cstring>
#include <new>

#include "os/os_cosdevicelist.h"
#include "os/os_coslnk.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"

namespace {

const unsigned long kLineSize = 512;
// The wait for each single line, not for the whole listing; a longer silence ends the reading loop
// just as the end of the output does.
const int kLineTimeoutMs = 5000;
// sizeof does not evaluate its operand, so the null pointer is never followed; the count adjusts
// itself when the table in OsUsbOpen changes.
const int kPipes = (int)(sizeof(((OsUsbOpen*)nullptr)->apipe) / sizeof(OsUsbOpenPipe));

// The hexadecimal number after the first "0x" at or after a place; 0 when
// there is none.
unsigned int HexAfter0x(const char* a_szFrom) {
  const char* hex = a_szFrom ? strstr(a_szFrom, "0x") : nullptr;
  return hex ? COsString::StrToFastHex(hex) : 0;
}

// 1024 gives 3.0, 512 gives 2.0 and 64 gives 1.1. A size below 64, including the 0 that HexAfter0x
// returns for a line without a number, is logged and still counts as 1.1.
EOSUSBVERSION VersionOfPacketSize(unsigned int a_u32Size) {
  if (a_u32Size >= 1024) return OS_USBVERSION_30;
  if (a_u32Size >= 512) return OS_USBVERSION_20;
  if (a_u32Size < 64)
    OSLOG(OS_LOG_ERROR,
          "usbpnp>>> COsUsbMonitor::MonitorThread: Invalid uReadDataAlignment, assuming 64 (USB 1.1)...%d",
          (int)a_u32Size);
  return OS_USBVERSION_11;
}

}  // namespace

COsLinuxLsUsb::COsLinuxLsUsb(COsDeviceList* a_poslistSupported) : m_poslistSupported(a_poslistSupported) {
  m_poslnk = new (std::nothrow) COsLnk(sizeof(OsUsbOpen), 32);
  if (!m_poslnk) OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
}

COsLinuxLsUsb::~COsLinuxLsUsb() { delete m_poslnk; }

EOSSTS COsLinuxLsUsb::SpawnLsUsb(COsThread* a_posthreadChild) {
  return a_posthreadChild->Spawn(OS_SPAWNFLAGS_PIPES | 0x201, "/usr/bin/lsusb", "/usr/bin/lsusb", "-v", nullptr);
}

OsUsbOpen* COsLinuxLsUsb::GetFirstAndLock() {
  if (!m_poslnk) return nullptr;
  COsThread* child = OsMemNew(COsThread);
  if (!child) return nullptr;
  if (SpawnLsUsb(child) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Spawn failed...");
    OsMemDelete(child);
    return nullptr;
  }
  OsUsbOpen* item = new (std::nothrow) OsUsbOpen();
  char line[kLineSize];
  unsigned long read = 0;
  bool failed = !item;
  m_blInDevice = false;
  while (!failed && child->SpawnReadLine(line, sizeof line, &read, kLineTimeoutMs) == OS_STS_SUCCESS) {
    if (!ParseLine(item, line)) continue;
    if (!m_poslnk->Add(item)) {
      OSLOG(OS_LOG_ERROR, "Add failed...");
      failed = true;
    }
    // The one record serves device after device; without the clearing, a device lacking a serial
    // number or some endpoints would keep those of the device before it.
    memset(item, 0, sizeof *item);
  }
  // lsusb ends its last device without the empty line that ends the others.
  if (!failed && item && ParseLine(item, "\n") && !m_poslnk->Add(item)) {
    OSLOG(OS_LOG_ERROR, "Add failed...");
    failed = true;
  }
  delete item;
  child->SpawnStop(5000);
  OsMemDelete(child);
  if (failed) {
    m_poslnk->Remove(nullptr, true, true);
    return nullptr;
  }
  return static_cast<OsUsbOpen*>(m_poslnk->GetFirstAndLock(__FUNCTION__, __FILE__, __LINE__, true));
}

OsUsbOpen* COsLinuxLsUsb::GetNext(OsUsbOpen* a_posusbopen) {
  return m_poslnk ? static_cast<OsUsbOpen*>(m_poslnk->GetNext(a_posusbopen)) : nullptr;
}

void COsLinuxLsUsb::Unlock() {
  if (!m_poslnk) return;
  // The items go while the lock is still held, so records handed out by GetFirstAndLock and
  // GetNext must not be used after this call.
  m_poslnk->Remove(nullptr, true, false);
  m_poslnk->Unlock();
}

bool COsLinuxLsUsb::ParseLine(OsUsbOpen* a_posusbopen, const char* a_szLine) {
  bool header = !strncmp(a_szLine, "Bus ", 4);
  if (!m_blInDevice && !header) return false;
  if (strlen(a_szLine) < 3) {
    m_blInDevice = false;
    return true;
  }
  if (header) {
    ReadHeader(a_posusbopen, a_szLine);
    return false;
  }
  ReadDescriptorLine(a_posusbopen, a_szLine);
  return false;
}

// "Bus 001 Device 004: ID 0040:0201 Maker Model".
void COsLinuxLsUsb::ReadHeader(OsUsbOpen* a_posusbopen, const char* a_szLine) {
  const char* id = strstr(a_szLine, " ID ");
  if (!id) return;
  unsigned int vid = COsString::StrToFastHex(id + 4);
  const char* colon = strchr(id + 4, ':');
  unsigned int pid = colon ? COsString::StrToFastHex(colon + 1) : 0;
  if (!vid || !pid) return;
  OsUsbFind* record = &a_posusbopen->osusbfind;
  record->lVid = (int32_t)vid;
  record->lPid = (int32_t)pid;
  record->eosusbwire = OS_USBWIRE_USB;
  record->eosusbmonitoraction = OS_USBMONITORACTION_ADDED;
  // The ids must be in the record by now because it is the search key. Without a list every device
  // with two non-zero ids is accepted.
  if (m_poslistSupported) {
    OsUsbFind* listed = m_poslistSupported->FindAndLock(__FUNCTION__, __FILE__, __LINE__, record, false, false);
    // The listed record may only be read under the lock; after LinkUnlock the pointer is merely
    // tested for null.
    if (listed) COsDeviceList::Update(record, listed);
    m_poslistSupported->LinkUnlock();
    if (!listed) return;
  }
  // Set only once a device is accepted, so that ParseLine can pass over the descriptors of others.
  // The counters start at -1 because each descriptor heading raises its counter first, which makes
  // the first one 0.
  m_blInDevice = true;
  m_iInterface = -1;
  m_iEndpoint = -1;
}

void COsLinuxLsUsb::ReadDescriptorLine(OsUsbOpen* a_posusbopen, const char* a_szLine) {
  OsUsbFind* record = &a_posusbopen->osusbfind;
  if (strstr(a_szLine, "iSerial")) {
    // The serial is the last word of the line: "iSerial 3 ABC123" gives ABC123, and a line ending
    // in a space gives an empty one.
    const char* last = strrchr(a_szLine, ' ');
    const char* value = last ? last + 1 : "";
    size_t length = strcspn(value, "\r\n");
    if (length >= sizeof record->szSerialNumber) length = sizeof record->szSerialNumber - 1;
    memcpy(record->szSerialNumber, value, length);
    record->szSerialNumber[length] = 0;
    COsString::SStrCpy(record->szUsbSerialNumber, sizeof record->szUsbSerialNumber, record->szSerialNumber);
    return;
  }
  if (strstr(a_szLine, "Interface Descriptor:")) {
    ++m_iInterface;
    m_iEndpoint = -1;
    return;
  }
  // The first two interface headings count as 0 and 1; the third makes the number 2, and endpoint
  // lines from there on are ignored.
  if (m_iInterface >= 2) return;
  if (strstr(a_szLine, "Endpoint Descriptor:")) {
    ++m_iEndpoint;
  } else if (strstr(a_szLine, "bEndpointAddress")) {
    // Only the pipes of the open record's table: a device with more
    // endpoints than it holds, or an address before the first endpoint,
    // leaves the table as it is.
    if (m_iEndpoint >= 0 && m_iEndpoint < kPipes)
      a_posusbopen->apipe[m_iEndpoint].endpoint = (uint8_t)HexAfter0x(a_szLine);
  } else if (strstr(a_szLine, "wMaxPacketSize")) {
    EOSUSBVERSION version = VersionOfPacketSize(HexAfter0x(a_szLine));
    // The highest version found wins: packet sizes of 64 and 512 leave 2.0, in either order. This
    // needs enumerators that rise with the version.
    if (record->eosusbversion < version) record->eosusbversion = version;
  }
}
