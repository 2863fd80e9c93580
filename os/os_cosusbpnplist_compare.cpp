// What changed in the plug-and-play list since the object last looked: the
// devices that went away, the ones that appeared and the ones whose events
// part changed, as one <pnpchange> report.
#include <sys/stat.h>

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbpnplist.h"

namespace {

// The length leaves out the terminator, so an entry is recognised by its first eight characters
// and Body can skip exactly those.
const char kDevice[] = "<device>";
const size_t kDeviceLength = sizeof(kDevice) - 1;
// The limit applies to the removals, the additions and the events separately.
const size_t kMaxListed = 256;

bool IsEntry(const char* a_szSlot) { return !strncmp(a_szSlot, kDevice, kDeviceLength); }

// The identity of a device: its model and one key, the device file name,
// else the mDNS name, else the address.
struct Identity {
  char szModel[64] = "";
  char szFile[256] = "";
  char szMdns[256] = "";
  char szIpDns[256] = "";

  explicit Identity(const char* a_szEntry) {
    OsUsbElement(a_szEntry, "model", szModel);
    OsUsbElement(a_szEntry, "devicefilename", szFile);
    OsUsbElement(a_szEntry, "mdnsname", szMdns);
    OsUsbElement(a_szEntry, "ipdns", szIpDns);
  }
  bool Valid() const { return szModel[0] && (szFile[0] || szMdns[0] || szIpDns[0]); }
  // Falls through to 2 even when no key is given, so call Valid first: two entries without model
  // or key would compare as the same.
  int KeyIndex() const { return szFile[0] ? 0 : szMdns[0] ? 1 : 2; }
  const char* Key(int a_iIndex) const { return a_iIndex == 0 ? szFile : a_iIndex == 1 ? szMdns : szIpDns; }
  // The object on the left picks the key and the other is read at that same key. If the left has
  // only mDNS name "m", an entry with a file name and mDNS name "m" is the same device; asked the
  // other way round, the file names decide and differ.
  bool Same(const Identity& a_other) const {
    int index = KeyIndex();
    return !strcmp(szModel, a_other.szModel) && !strcmp(Key(index), a_other.Key(index));
  }
};

// The text before a marker, as a length; -1 when the marker is absent.
long Before(const char* a_szText, const char* a_szMarker) {
  const char* at = strstr(a_szText, a_szMarker);
  return at ? at - a_szText : -1;
}

// A length of -1 means a missing marker and never matches, not even against another -1.
bool SamePrefix(const char* a_szA, long a_lA, const char* a_szB, long a_lB) {
  return a_lA >= 0 && a_lA == a_lB && !strncmp(a_szA, a_szB, (size_t)a_lA);
}

}  // namespace

bool COsUsbPnpList::SameDevice(const char* a_szEntry, const char* a_szOther) const {
  return Identity(a_szEntry).Same(Identity(a_szOther));
}

// Whether a device is still in a slot that did not change.
bool COsUsbPnpList::PresentUnchanged(const char* a_szEntry, bool a_blFromNew) const {
  // A process may list one device in several slots. While one of them keeps its text, the device
  // neither went away nor newly arrived, whatever happened to the others.
  Identity wanted(a_szEntry);
  for (unsigned int j = 1; j < m_u32Count; ++j) {
    const char* now = Slot(j);
    const char* old = OldSlot(j);
    if (!IsEntry(a_blFromNew ? now : old) || strncmp(now, old, m_u32SlotSize)) continue;
    if (wanted.Same(Identity(a_blFromNew ? now : old))) return true;
  }
  return false;
}

// Must run before CompareNew, which needs the events list and the cleared m_reported flags. Both
// images are indexed up to m_u32Count, so the previous one must hold at least that many slots. If
// slot 3 held device A and now holds B, A is listed here as a removal and CompareNew then lists B
// as an addition.
void COsUsbPnpList::CompareOld(std::vector<unsigned int>* a_removals, std::vector<unsigned int>* a_events) {
  for (unsigned int i = 1; i < m_u32Count; ++i) {
    const char* old = OldSlot(i);
    const char* now = Slot(i);
    if (!IsEntry(old) || !strncmp(old, now, m_u32SlotSize)) continue;
    if (now[0]) {
      long oldEvents = Before(old, "<events>"), newEvents = Before(now, "<events>");
      long oldEnd = Before(old, "</device>"), newEnd = Before(now, "</device>");
      bool eventsOnly = false, dropped = false;
      if (oldEvents >= 0 && newEvents >= 0) {
        // Everything ahead of the events part must be identical; otherwise the slot was taken over
        // by a different entry.
        eventsOnly = SamePrefix(now, newEvents, old, oldEvents);
        if (eventsOnly) m_reported[i] = 1;
      } else if (newEvents >= 0) {
        // The old entry had no events part, so its text up to the closing tag is what must match
        // the new text up to "<events>".
        eventsOnly = SamePrefix(now, newEvents, old, oldEnd);
      } else if (oldEvents >= 0) {
        dropped = SamePrefix(now, newEnd, old, oldEvents);
      }
      if (eventsOnly) {
        if (a_events->size() < kMaxListed)
          a_events->push_back(i);
        else
          OSLOG(OS_LOG_ERROR, "usbpnp>>> Overflowed the events buffer...");
        continue;
      }
      // Losing only the events part does not make the device a removal.
      if (dropped) continue;
    }
    Identity identity(old);
    // Without an identity the device could not be matched against other slots, so it is logged and
    // left out.
    if (!identity.Valid()) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> missing modelname or (devicefilename and mdnsname and ipdns)...<%s>", old);
      continue;
    }
    if (PresentUnchanged(old, true)) continue;
    bool listed = false;
    // A device that vanished from two slots at once is reported once.
    for (unsigned int r : *a_removals) listed = listed || identity.Same(Identity(OldSlot(r)));
    if (listed) continue;
    if (a_removals->size() >= kMaxListed) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> Overflowed the removal buffer...");
      return;
    }
    // Clearing the flag lets a later full comparison list whatever occupies this slot, should
    // CompareNew pass over it now.
    m_reported[i] = 0;
    a_removals->push_back(i);
  }
}

// Sets m_reported for each slot it lists, so an entry is announced once and then skipped while its
// text stays the same.
void COsUsbPnpList::CompareNew(const std::vector<unsigned int>& a_events, std::vector<unsigned int>* a_additions,
                               bool a_blFull) {
  for (unsigned int j = 1; j < m_u32Count; ++j) {
    const char* now = Slot(j);
    bool isEvent = false;
    for (unsigned int e : a_events) isEvent = isEvent || e == j;
    if (isEvent || !IsEntry(now)) continue;
    // This holds in a full comparison too: unchanged text alone is not enough to skip, the slot
    // must also have been reported.
    if (!strncmp(now, OldSlot(j), m_u32SlotSize) && m_reported[j] == 1) continue;
    Identity identity(now);
    if (!identity.Valid()) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> missing modelname or (devicefilename and mdnsname and ipdns)...<%s>", now);
      continue;
    }
    // An unchanged slot that was never reported finds itself here and is skipped, so such an entry
    // is listed only by a full comparison.
    if (!a_blFull && PresentUnchanged(now, false)) continue;
    bool listed = false;
    for (unsigned int a : *a_additions) listed = listed || identity.Same(Identity(Slot(a)));
    if (listed) continue;
    if (a_additions->size() >= kMaxListed) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> Overflowed the addition buffer...");
      return;
    }
    m_reported[j] = 1;
    a_additions->push_back(j);
  }
}

namespace {

// An entry's body: after its leading "<device>", up to its "</device>" (or
// its end when it has none).
std::string Body(const char* a_szEntry, size_t a_u32SlotSize) {
  const char* start = a_szEntry + kDeviceLength;
  size_t length = strnlen(start, a_u32SlotSize - kDeviceLength);
  const char* end = strstr(start, "</device>");
  // A closing tag found beyond the slot's own text is ignored, which keeps the body inside the
  // slot.
  if (end && (size_t)(end - start) < length) length = (size_t)(end - start);
  return std::string(start, length);
}

void AppendPart(char* a_szReport, size_t a_size, const char* a_szKind, const char* a_szEntry, size_t a_u32SlotSize,
                bool a_blFull) {
  std::string part = std::string("<device><pnp>") + a_szKind + "</pnp>";
  std::string body = Body(a_szEntry, a_u32SlotSize);
  // Full reports and events carry the body as it stands; other changes wrap it in a resource
  // element.
  if (a_blFull || !strcmp(a_szKind, "events")) {
    part += body + "</device>";
  } else {
    // Outside a full report only flatbed entries count. The match relies on the device type being
    // written as bare text, not as CDATA.
    if (!strstr(body.c_str(), "<devicetype>flatbed")) return;
    part += "<resource>" + body + "</resource></device>";
  }
  COsString::SStrCat(a_szReport, a_size, part.c_str());
}

}  // namespace

void COsUsbPnpList::BuildReport(char* a_szReport, size_t a_size, bool a_blFull,
                                const std::vector<unsigned int>& a_removals,
                                const std::vector<unsigned int>& a_additions,
                                const std::vector<unsigned int>& a_events) const {
  COsString::SStrCpy(a_szReport, a_size, "<pnpchange>\n");
  size_t empty = strlen(a_szReport);
  // A removed device's text survives only in the previous image. Removals come first, so a slot
  // that changed hands reads as removed, then added.
  for (unsigned int r : a_removals) AppendPart(a_szReport, a_size, "removed", OldSlot(r), m_u32SlotSize, a_blFull);
  for (unsigned int a : a_additions) AppendPart(a_szReport, a_size, "added", Slot(a), m_u32SlotSize, a_blFull);
  for (unsigned int e : a_events) AppendPart(a_szReport, a_size, "events", Slot(e), m_u32SlotSize, a_blFull);
  // AppendPart may have filtered out every change; the caller then gets an empty string instead of
  // a hollow pnpchange element.
  if (strlen(a_szReport) == empty) {
    a_szReport[0] = 0;
    return;
  }
  COsString::SStrCat(a_szReport, a_size, "</pnpchange>");
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> pnpchange: %s", a_szReport);
}

// The caller must hold the file lock. Success with an empty report means there is nothing to tell,
// and a failed read leaves the report empty as well.
EOSSTS COsUsbPnpList::FileCompare(char* a_szReport, size_t a_size, bool a_blFull) {
  a_szReport[0] = 0;
  EOSSTS sts = FileRead(false);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> FileRead failed...");
    return sts;
  }
  std::vector<unsigned int> removals, additions, events;
  CompareOld(&removals, &events);
  CompareNew(events, &additions, a_blFull);
  if (removals.empty() && additions.empty() && events.empty()) return OS_STS_SUCCESS;
  BuildReport(a_szReport, a_size, a_blFull, removals, additions, events);
  return OS_STS_SUCCESS;
}

namespace {

// Gives the time in units of 100 nanoseconds: 2 seconds and 500 nanoseconds become 20000005. On
// failure the output is left untouched.
bool ModificationTime(int a_iFd, unsigned long* a_pu64Time) {
  struct stat sb;
  if (fstat(a_iFd, &sb) != 0) return false;
  *a_pu64Time = (unsigned long)sb.st_mtim.tv_sec * 10000000UL + (unsigned long)sb.st_mtim.tv_nsec / 100UL;
  return true;
}

}  // namespace

EOSSTS COsUsbPnpList::Poll(char* a_szReport, size_t a_size, bool a_blFull, bool a_blQuiet) {
  if (!a_szReport || !a_size) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> bad argument...");
    return OS_STS_FAIL;
  }
  a_szReport[0] = 0;
  unsigned long modified = 0;
  if (!a_blFull) {
    if (!ModificationTime(m_iFd, &modified)) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> GetFileTimes failed...");
      return OS_STS_FAIL;
    }
    // The time is checked without the file lock, so a poll that finds no change costs one fstat. A
    // full poll skips this test and always compares.
    if (modified == m_u64FileTime) return OS_STS_SUCCESS;
  }
  if (!a_blQuiet) OSLOGDBG(OS_LOG_INFO, "usbpnp>>> pnp.list update detected, trying to get a lock...");
  EOSSTS sts = FileLock();
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> Lock failed...");
    return sts;
  }
  if (!a_blQuiet) OSLOGDBG(OS_LOG_INFO, "usbpnp>>> lock succeeded...");
  sts = FileCompare(a_szReport, a_size, a_blFull);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> FileCompare failed...");
    FileUnlock();
    return sts;
  }
  // Read again under the lock, because the file may have changed since the first check and a full
  // poll never made one. Earlier failures leave the stored time alone, so the next poll tries
  // again.
  if (!ModificationTime(m_iFd, &m_u64FileTime)) {
    OSLOG(OS_LOG_ERROR, "usbpnp>>> GetFileTimes failed...");
    FileUnlock();
    return OS_STS_FAIL;
  }
  FileUnlock();
  return OS_STS_SUCCESS;
}
