// Look-ups in the plug-and-play list, the events part of an entry, the
// serial-number list and the watching of the file for changes.
#include <strings.h>

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpnplist.h"

namespace {

const char kDevice[] = "<device>";

// A cleared slot begins with a zero byte and so fails this test.
bool IsEntry(const char* a_szSlot) { return !strncmp(a_szSlot, kDevice, sizeof(kDevice) - 1); }

// Vendor and product ids compare on their low 16 bits.
unsigned int Id16(const char* a_szEntry, const char* a_szName) { return OsUsbElementHex(a_szEntry, a_szName) & 0xFFFF; }

unsigned long Decimal(const char* a_szEntry, const char* a_szName) {
  return OsUsbElementNumber(a_szEntry, a_szName, 10, 512);
}

// The tag is looked for in the entry's text, where for example "<usb>" marks a USB device. A wire
// without a tag gives null, and FindMatches then rejects every slot.
const char* WireTag(unsigned int a_u32Wire) {
  switch (a_u32Wire) {
    case OS_USBWIRE_USB: return "<usb>";
    case OS_USBWIRE_ETHER: return "<ether>";
    case OS_USBWIRE_WIFI: return "<wifi>";
    case OS_USBPIPE_STATICIP: return "<staticip>";
    default: return nullptr;
  }
}

// The comparison is exact and case-sensitive; an empty or unknown text gives the undefined value.
EOSSOCKETTLS TlsOf(const char* a_szText) {
  if (!strcmp(a_szText, "off")) return OS_SOCKETTLS_OFF;
  if (!strcmp(a_szText, "on")) return OS_SOCKETTLS_ON;
  if (!strcmp(a_szText, "try")) return OS_SOCKETTLS_TRY;
  return OS_SOCKETTLS_UNDEFINED;
}

}  // namespace

// The start of every look-up: the file lock, then a fresh reading.  False,
// with the lock released, when either fails.
bool COsUsbPnpList::LockAndRead(const char* a_szLockFailed, const char* a_szReadFailed) {
  if (FileLock() != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s", a_szLockFailed);
    return false;
  }
  if (FileRead(false) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "%s", a_szReadFailed);
    FileUnlock();
    return false;
  }
  // The lock stays held on success, so the caller must call FileUnlock on every way out, after its
  // last use of the slots it has just read.
  return true;
}

// Needs the lock and a fresh image from the caller. Own slots are consecutive: first slot 5 and
// count 2 means slots 5 and 6. A first slot of 0 means none is owned, since slot 0 is the header,
// and the record then stays as Find zeroed it.
void COsUsbPnpList::FindOwn(OsUsbInfo* a_posusbinfo) {
  OsUsbFind& find = a_posusbinfo->osusbfind;
  for (unsigned int k = 0; m_u32OwnSlot && k < m_u32OwnSlotCount; ++k) {
    const char* slot = Slot(m_u32OwnSlot + k);
    OsUsbElement(slot, "devicefilename", find.szDeviceFileName, sizeof(find.szDeviceFileName));
    OsUsbElement(slot, "mdnsname", find.szMdnsName, sizeof(find.szMdnsName));
    OsUsbElement(slot, "ipdns", find.szIpDns, sizeof(find.szIpDns));
    if (find.szDeviceFileName[0] && find.szMdnsName[0] && find.szIpDns[0]) continue;
    find.uAdapterIndex = (uint32_t)Decimal(slot, "adapterindex");
    find.lVid = (int32_t)Id16(slot, "vid");
    find.lPid = (int32_t)Id16(slot, "pid");
    OsUsbElement(slot, "serialnumber", find.szSerialNumber, sizeof(find.szSerialNumber));
    char tls[512];
    OsUsbElement(slot, "tls", tls, sizeof(tls));
    find.eossockettls = TlsOf(tls);
    return;
  }
}

// Each test can only rule the slot out. Adapter index and serial number count only when both sides
// give one, while the wire, vendor id and product id must always agree.
bool COsUsbPnpList::FindMatches(const char* a_szSlot, const OsUsbInfo* a_posusbinfoProbe) const {
  const OsUsbFind& probe = a_posusbinfoProbe->osusbfind;
  const char* tag = WireTag(probe.eosusbwire);
  if (!tag || !IsEntry(a_szSlot) || !strstr(a_szSlot, tag)) return false;
  unsigned long adapter = Decimal(a_szSlot, "adapterindex");
  if (adapter && probe.uAdapterIndex && adapter != probe.uAdapterIndex) return false;
  // The probe's id is masked like the entry's, so a probe value of 0x11234 matches an entry's
  // 0x1234.
  if (Id16(a_szSlot, "vid") != ((unsigned int)probe.lVid & 0xFFFF)) return false;
  if (Id16(a_szSlot, "pid") != ((unsigned int)probe.lPid & 0xFFFF)) return false;
  char serial[256];
  OsUsbElement(a_szSlot, "serialnumber", serial, sizeof(serial));
  if (serial[0] && probe.szSerialNumber[0] && strcmp(serial, probe.szSerialNumber)) return false;
  char adhoc[16];
  OsUsbElement(a_szSlot, "ssidadhoc", adhoc, sizeof(adhoc));
  // For anything but an ad hoc network the match is already decided; an ad hoc one must also agree
  // on network adapter and network name.
  if (strcmp(adhoc, "true")) return true;
  // A wireless network name has at most 32 bytes, hence 33 characters with the terminator, or 65
  // when written as hex digits.
  char nicguid[128], name[33], hex[65];
  OsUsbElement(a_szSlot, "nicguid", nicguid, sizeof(nicguid));
  OsUsbElement(a_szSlot, "ssidname", name, sizeof(name));
  OsUsbElement(a_szSlot, "ssidnamehex", hex, sizeof(hex));
  OsUsbSsidName ssid;
  COsUsb::SsidNameClear(&ssid);
  // The hex form wins when present. Either way the name ends up in szHex, so both sides are
  // compared in one form.
  if (hex[0])
    COsUsb::SsidNameSetFromHex(&ssid, hex);
  else
    COsUsb::SsidNameSetFromName(&ssid, name);
  return !strcasecmp(nicguid, probe.szNicGuid) && !strcmp(ssid.szHex, probe.ossidname.szHex);
}

// Answers two questions. With a_blOwn it fills the record from this process's own slots and
// succeeds even when there are none; otherwise it tells whether some slot matches the probe, and
// the record is optional.
EOSSTS COsUsbPnpList::Find(OsUsbInfo* a_posusbinfo, const OsUsbInfo* a_posusbinfoProbe, bool a_blOwn) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Find: enter...");
  if ((a_blOwn && !a_posusbinfo) || (!a_blOwn && !a_posusbinfoProbe)) return OS_STS_BAD_ARGUMENT;
  if (!LockAndRead("usbpnp>>> Find: exit (FileLock failed)...", "usbpnp>>> Find: exit (FileRead failed)..."))
    return OS_STS_BUSY;
  if (a_blOwn) {
    memset(a_posusbinfo, 0, sizeof(*a_posusbinfo));
    FindOwn(a_posusbinfo);
    FileUnlock();
    return OS_STS_SUCCESS;
  }
  bool found = false;
  // FindMatches stands first in the expression, so it runs on each slot even after a match.
  for (unsigned int k = 1; k < m_u32Count; ++k) found = FindMatches(Slot(k), a_posusbinfoProbe) || found;
  if (found && a_posusbinfo) {
    // The result is the caller's own probe marked as connected, not data taken from the matching
    // slot. Without a match the record is left untouched.
    memcpy(&a_posusbinfo->osusbfind, &a_posusbinfoProbe->osusbfind, sizeof(OsUsbFind));
    a_posusbinfo->osusbfind.eosusbconnection = OS_USBCONNECTION_CONNECTED;
    a_posusbinfo->u32EntryState = 2;
  }
  FileUnlock();
  if (found) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Find: exit (success)...");
    return OS_STS_SUCCESS;
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Find: exit (not found)...");
  return OS_STS_FILE_NOT_FOUND;
}

// Returns 0 for an empty argument, a failed lock or read, and no match; slot 0 is the header, so
// it can't be mistaken for a result. The lock is released before returning, so the file may change
// before the caller uses the number.
unsigned int COsUsbPnpList::GetSlot(const char* a_szEntry) {
  if (!a_szEntry || !a_szEntry[0]) return 0;
  char vid[64], pid[64], serial[256];
  OsUsbElement(a_szEntry, "vid", vid, sizeof(vid));
  OsUsbElement(a_szEntry, "pid", pid, sizeof(pid));
  OsUsbElement(a_szEntry, "serialnumber", serial, sizeof(serial));
  unsigned int wantVid = COsString::StrToFastHex(vid), wantPid = COsString::StrToFastHex(pid);
  if (!LockAndRead("usbpnp>>> COsUsbPnpList::GetSlot: exit (FileLock failed)...",
                   "usbpnp>>> COsUsbPnpList::GetSlot: exit (FileRead failed)..."))
    return 0;
  for (unsigned int k = 1; k < m_u32Count; ++k) {
    char slotVid[64], slotPid[64], slotSerial[256];
    OsUsbElement(Slot(k), "vid", slotVid, sizeof(slotVid));
    OsUsbElement(Slot(k), "pid", slotPid, sizeof(slotPid));
    OsUsbElement(Slot(k), "serialnumber", slotSerial, sizeof(slotSerial));
    if (COsString::StrToFastHex(slotVid) == wantVid || COsString::StrToFastHex(slotPid) == wantPid ||
        !strcmp(slotSerial, serial)) {
      OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsUsbPnpList::GetSlot: exit (success)...%u", k);
      FileUnlock();
      return k;
    }
  }
  FileUnlock();
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> COsUsbPnpList::GetSlot: exit (fail)...");
  return 0;
}

// A device is available when some entry lists it as its own device file and no entry names it as
// its resource. Busy is also the answer for a null name or when the list can't be locked or read.
EOSSTS COsUsbPnpList::IsResourceAvailable(const char* a_szDeviceFileName) {
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> IsResourceAvailable: enter...");
  if (!a_szDeviceFileName) return OS_STS_BUSY;
  if (!LockAndRead("usbpnp>>> IsResourceAvailable: exit (FileLock failed)...",
                   "usbpnp>>> IsResourceAvailable: exit (FileRead failed)..."))
    return OS_STS_BUSY;
  bool listed = false, claimed = false;
  for (unsigned int k = 1; k < m_u32Count; ++k) {
    if (!IsEntry(Slot(k))) continue;
    char value[512];
    OsUsbElement(Slot(k), "devicefilename", value, sizeof(value));
    // Both flags accumulate over all slots, because the entry that lists the device and the one
    // that claims it may be different and come in either order.
    listed = listed || !strcmp(value, a_szDeviceFileName);
    OsUsbElement(Slot(k), "resourcedevicefilename", value, sizeof(value));
    claimed = claimed || !strcmp(value, a_szDeviceFileName);
  }
  FileUnlock();
  // Tested before the claim, so a device that is claimed but not listed counts as not found.
  if (!listed) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> IsResourceAvailable: exit (not found)...");
    return OS_STS_FILE_NOT_FOUND;
  }
  if (claimed) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> IsResourceAvailable: exit (busy)...");
    return OS_STS_BUSY;
  }
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> IsResourceAvailable: exit (success)...");
  return OS_STS_SUCCESS;
}

// Only the single-slot entry's own slot is rewritten: a text that would not
// fit it with its terminator is refused rather than run into the next
// slot's lock bytes.
EOSSTS COsUsbPnpList::UpdateEvents(int a_iSlot, const char* /*a_szUnused*/, const char* a_szEvents) {
  if (a_iSlot == 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Trying to update slot 0...");
    return OS_STS_FAIL;
  }
  // Negative numbers must go before the casts below, which would turn them into huge slot numbers.
  if (a_iSlot < 0 || !a_szEvents) return OS_STS_FAIL;
  if (!LockAndRead("usbpnp>>> Lock failed...", "usbpnp>>> FileRead failed...")) return OS_STS_FAIL;
  // The count is current only after the reading, so the upper bound can't be checked earlier.
  if ((unsigned int)a_iSlot >= m_u32Count) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Trying to update a slot past the end...%d", a_iSlot);
    FileUnlock();
    return OS_STS_FAIL;
  }
  // The copy is bounded by the slot size and does not depend on a terminator being there.
  std::string slot(Slot((unsigned int)a_iSlot), strnlen(Slot((unsigned int)a_iSlot), m_u32SlotSize));
  size_t end = slot.find("</device>");
  // A slot without a closing tag, such as a cleared one, has nothing to update; this counts as
  // success and nothing is written.
  if (end == std::string::npos) {
    FileUnlock();
    return OS_STS_SUCCESS;
  }
  // The old events part is cut off and the new text takes its place, so a_szEvents must bring its
  // own tags. "<device>X<events>a</events></device>" given "<events>b</events>" becomes
  // "<device>X<events>b</events></device>"; an empty text removes the part.
  size_t events = slot.rfind("<events>", end);
  std::string text = slot.substr(0, events == std::string::npos ? end : events) + a_szEvents + "</device>";
  if (text.size() + 1 > m_u32SlotSize) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> events do not fit the slot...%d", a_iSlot);
    FileUnlock();
    return OS_STS_FAIL;
  }
  // The length includes the terminator, so a shorter text does not run on into what the slot held
  // before.
  if (WriteSlot((unsigned int)a_iSlot, text.c_str(), text.size() + 1) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Write failed...%d", a_iSlot);
    FileUnlock();
    return OS_STS_FAIL;
  }
  FileUnlock();
  return OS_STS_SUCCESS;
}

// Takes no lock and does not read the file: it reports from the image of the last reading. The
// result is a run of strings each ended by a zero byte, so serials A1 and B2 are first gathered as
// "A1~B2~" and then split.
EOSSTS COsUsbPnpList::PnpGetSerialNumbers(char* a_szBuffer, size_t a_size) {
  if (!a_szBuffer || !a_size) return OS_STS_BAD_ARGUMENT;
  memset(a_szBuffer, 0, a_size);
  for (unsigned int k = 1; k < m_u32Count; ++k) {
    if (!IsEntry(Slot(k))) continue;
    char serial[256];
    OsUsbElement(Slot(k), "serialnumber", serial, sizeof(serial));
    COsString::SStrCat(a_szBuffer, a_size, serial);
    COsString::SStrCat(a_szBuffer, a_size, "~");
  }
  // Appending needs one unbroken string, so the separators become zero bytes only now. Each
  // character is tested before it is replaced, so the loop runs on past the zeros it writes.
  for (size_t i = 0; i < a_size && a_szBuffer[i]; ++i)
    if (a_szBuffer[i] == '~') a_szBuffer[i] = 0;
  return OS_STS_SUCCESS;
}

// Allows one monitor per list; MonitorStop must come before another start.
EOSSTS COsUsbPnpList::MonitorStart(EOSSTS (*a_pfnCallback)(void*), void* a_pvArgument) {
  if (m_iFd < 0) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> no pnp.list file object...");
    return OS_STS_FAIL;
  }
  if (m_posfileMonitor) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> pnp.list file monitor is already running...");
    return OS_STS_FAIL;
  }
  m_posfileMonitor = new (std::nothrow) COsFile();
  if (!m_posfileMonitor) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemNew failed...");
    return OS_STS_FAIL;
  }
  if (m_posfileMonitor->MonitorStart("COsUsbPnpList::MonitorStart(pnp.list)", m_path.c_str(), a_pfnCallback,
                                     a_pvArgument) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> MonitorStart failed...");
    // Dropping the monitor after a failure keeps the "already running" test from blocking a later
    // attempt.
    delete m_posfileMonitor;
    m_posfileMonitor = nullptr;
    return OS_STS_FAIL;
  }
  // The callback runs once right away, on the caller's thread, without waiting for a change. It
  // receives the monitor object here, not a_pvArgument.
  if (a_pfnCallback) a_pfnCallback(m_posfileMonitor);
  return OS_STS_SUCCESS;
}

// May be called when no monitor is running. The monitor is stopped before it is deleted, and the
// cleared pointer allows a new start.
void COsUsbPnpList::MonitorStop() {
  if (!m_posfileMonitor) return;
  m_posfileMonitor->MonitorStop();
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_posfileMonitor);
  delete m_posfileMonitor;
  m_posfileMonitor = nullptr;
}
