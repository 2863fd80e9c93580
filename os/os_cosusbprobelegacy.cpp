/*
 * Works in two stages that share m_table. RegisterDevicesForProbe runs the device list through an
 * XML dispatcher whose handlers fill one filter entry at a time through m_pentry. Probe then asks
 * OpenUSB for its device ids, and MatchDevice compares each descriptor with those filters, checks
 * the serial range where one is given and lets Accept write an online entry. Without a usable
 * OpenUSB table from SetOpenUsb a real probe fails, but a simulated one never needs it.
 */
#include "os/os_cosusbprobelegacy.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "os/os_copenusb.h"
#include "os/os_cosdevicelist_impl.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"

// Maps each element of the device list to a handler by name. The names must match the declared
// handlers, and the nesting must match the document: vid, pid, mfg and mdl are expected inside
// usb.
const char COsUsbProbeLegacy::s_szTemplate[] =
    "<devicelist enter='this.EnterDevicelist' exit='this.ExitDevicelist'>"
    "<device enter='this.EnterDevicelistDevice' exit='this.ExitDevicelistDevice'>"
    "<group enter='this.EnterDevicelistDeviceGroup'/>"
    "<devicetype enter='this.EnterDevicelistDeviceDevicetype'/>"
    "<model enter='this.EnterDevicelistDeviceModel'/>"
    "<devicefilename enter='this.EnterDevicelistDeviceDevicefilename'/>"
    "<mdnsname enter='this.EnterDevicelistDeviceMdnsname'/>"
    "<devicefriendlyname enter='this.EnterDevicelistDeviceDevicefriendlyname'/>"
    "<flatbedintegrated enter='this.EnterDevicelistDeviceFlatbedintegrated'/>"
    "<folder enter='this.EnterDevicelistDeviceFolder'/>"
    "<minimumserialnumber enter='this.EnterDevicelistDeviceMinimumserialnumber'/>"
    "<maximumserialnumber enter='this.EnterDevicelistDeviceMaximumserialnumber'/>"
    "<usb enter='this.EnterDevicelistDeviceUsb' exit='this.ExitDevicelistDeviceUsb'>"
    "<vid enter='this.EnterDevicelistDeviceUsbVid'/>"
    "<pid enter='this.EnterDevicelistDeviceUsbPid'/>"
    "<mfg enter='this.EnterDevicelistDeviceUsbMfg'/>"
    "<mdl enter='this.EnterDevicelistDeviceUsbMdl'/>"
    "</usb>"
    "</device>"
    "</devicelist>";

namespace {

using osdevicelist::Content;
using osdevicelist::Copy;
using osdevicelist::ReadId;

// Fields whose first value is kept: a later element does not replace it.
template <size_t N>
void CopyFirst(char (&a_szField)[N], OsXmlCallback* a_posxmlcallback) {
  // An empty string means not yet set, so a field that is still empty stays open for a later
  // element.
  if (!a_szField[0]) Copy(a_szField, a_posxmlcallback);
}

}  // namespace

// The COsUsb pointer is borrowed, not owned; InSerialRange uses it to read a device's serial
// number.
COsUsbProbeLegacy::COsUsbProbeLegacy(COsUsb* a_posusb, COsUsbPnpList*) : m_posusb(a_posusb) {}

COsUsbProbeLegacy::~COsUsbProbeLegacy() {}

EOSSTS COsUsbProbeLegacy::RegisterDevicesForProbe(const char* a_szDeviceList, const char* a_szConfig) {
  if (!m_table.IsValid()) return OS_STS_FAIL;
  // Done before the steps that can fail, so the simulation options are taken over even if the list
  // then fails to load.
  m_table.ReadSimulationOptions(a_szConfig);
  COsXml* xml = new (std::nothrow) COsXml();
  if (!xml) {
    OSLOG(OS_LOG_ERROR, "new failed...");
    return OS_STS_FAIL;
  }
  // The name "this" is the prefix used by the handler strings in the template.
  EOSSTS sts = xml->DispatchAddObject("this", "COsUsbProbeLegacy", this);
  if (sts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...");
  } else if ((sts = xml->DispatchLoad(s_szTemplate)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchLoad failed...");
  } else {
    // The old filters are dropped only after the template has loaded; an earlier failure leaves
    // them in place.
    m_table.ClearFilters();
    m_pentry = nullptr;
    sts = xml->DocumentLoadAndDispatch(a_szDeviceList ? a_szDeviceList : "", nullptr);
    if (sts != OS_STS_SUCCESS)
      OSLOG(OS_LOG_ERROR, "DispatchLoadAndDispatch failed...<%s>", a_szDeviceList ? a_szDeviceList : "");
  }
  // A load that stops between a device's enter and exit handlers would leave m_pentry pointing at
  // an unfinished entry.
  m_pentry = nullptr;
  delete xml;
  return sts;
}

// ---------------------------------------------------------------------------
// The reader.  An entry past the table's room is read into nothing.

#define PL_HANDLER(name) EOSSTS COsUsbProbeLegacy::name(OsXmlCallback* a_posxmlcallback)
// The static function is what the dispatcher finds by name. It gets the object back from pvObject,
// the pointer given to DispatchAddObject, and calls the member handler.
#define PL_ENTRY(name)                                                                        \
  EOSSTS COsUsbProbeLegacy::COsUsbProbeLegacy_##name(OsXmlCallback* a_posxmlcallback) {       \
    return static_cast<COsUsbProbeLegacy*>(a_posxmlcallback->pvObject)->name(a_posxmlcallback); \
  }
// The statement sees the current entry as find and is skipped when there is none. A comma in it
// must stand inside parentheses, or the preprocessor would split it into further arguments.
#define PL_FIELD(name, statement)           \
  PL_ENTRY(name)                            \
  PL_HANDLER(name) {                        \
    if (m_pentry) {                         \
      OsUsbFind& find = m_pentry->osusbfind; \
      statement;                            \
    }                                       \
    return OS_STS_SUCCESS;                  \
  }

PL_ENTRY(EnterDevicelist)
PL_HANDLER(EnterDevicelist) { return OS_STS_SUCCESS; }
PL_ENTRY(ExitDevicelist)
PL_HANDLER(ExitDevicelist) { return OS_STS_SUCCESS; }

PL_ENTRY(EnterDevicelistDevice)
PL_HANDLER(EnterDevicelistDevice) {
  // The entry is filled by the handlers that follow and committed in ExitDevicelistDevice.
  m_pentry = m_table.NextFilter("device");
  return OS_STS_SUCCESS;
}

PL_ENTRY(ExitDevicelistDevice)
PL_HANDLER(ExitDevicelistDevice) {
  if (!m_pentry) return OS_STS_SUCCESS;
  // State 1 marks a registered filter; Accept gives online entries state 2.
  m_pentry->u32EntryState = 1;
  m_pentry->osusbfind.eosusbconnection = OS_USBCONNECTION_DISCONNECTED;
  m_table.CommitFilter();
  m_pentry = nullptr;
  return OS_STS_SUCCESS;
}

PL_ENTRY(EnterDevicelistDeviceGroup)
PL_HANDLER(EnterDevicelistDeviceGroup) {
  const char* text = Content(a_posxmlcallback);
  // The check comes before the test of m_pentry, so an unknown group is refused even for an entry
  // that has no room in the table.
  if (!osdevicelist::IsKnownGroup(text)) {
    OSLOG(OS_LOG_ERROR, "unrecognized group...<%s>", text);
    return OS_STS_FAIL;
  }
  if (m_pentry) Copy(m_pentry->osusbfind.szGroup, a_posxmlcallback);
  return OS_STS_SUCCESS;
}

PL_ENTRY(EnterDevicelistDeviceDevicetype)
PL_HANDLER(EnterDevicelistDeviceDevicetype) {
  const char* text = Content(a_posxmlcallback);
  if (!osdevicelist::IsKnownDeviceType(text)) {
    OSLOG(OS_LOG_ERROR, "unrecognized devicetype...<%s>", text);
    return OS_STS_FAIL;
  }
  if (m_pentry) Copy(m_pentry->osusbfind.szDeviceType, a_posxmlcallback);
  return OS_STS_SUCCESS;
}

// Copy lets the last of several elements win, CopyFirst the first that is not empty.
PL_FIELD(EnterDevicelistDeviceModel, Copy(find.szModelName, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceDevicefilename, CopyFirst(find.szDeviceFileName, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceMdnsname, CopyFirst(find.szMdnsName, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceDevicefriendlyname, Copy(find.szDeviceFriendlyName, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceFlatbedintegrated, Copy(find.szFlatbedIntegrated, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceFolder, Copy(find.szFolder, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceMinimumserialnumber, Copy(find.szMinimumSerialNumber, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceMaximumserialnumber, Copy(find.szMaximumSerialNumber, a_posxmlcallback))
PL_ENTRY(EnterDevicelistDeviceUsb)
PL_HANDLER(EnterDevicelistDeviceUsb) { return OS_STS_SUCCESS; }
// For the ids, zero means not yet set, so the first nonzero vid or pid is kept even if several usb
// blocks follow each other.
PL_FIELD(ExitDevicelistDeviceUsb, find.eosusbwire = OS_USBWIRE_USB)
PL_FIELD(EnterDevicelistDeviceUsbVid, if (!find.lVid) find.lVid = ReadId(a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceUsbPid, if (!find.lPid) find.lPid = ReadId(a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceUsbMfg, CopyFirst(find.szMfg, a_posxmlcallback))
PL_FIELD(EnterDevicelistDeviceUsbMdl, CopyFirst(find.szMdl, a_posxmlcallback))

// ---------------------------------------------------------------------------
// Enumeration.

EOSSTS COsUsbProbeLegacy::Probe() {
  if (!m_table.IsValid()) return OS_STS_FAIL;
  // Simulation branches off before OpenUSB is touched.
  if (m_table.IsSimulation()) return Simulate();
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe enter...");
  openusb_devid_t* devids = nullptr;
  uint32_t count = 0;
  // Starting at -1 makes a missing OpenUSB table or function take the same failure path as a
  // failed call.
  int32_t sts = -1;
  if (m_popenusb && m_popenusb->pfnopenusb_get_devids_by_bus)
    sts = m_popenusb->pfnopenusb_get_devids_by_bus(m_popenusb->handle, 0, &devids, &count);
  if (sts != 0) {
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>> probe: Couldn't get device id list...%d", (int)sts);
    return OS_STS_FAIL;
  }
  // Cleared only once the ids have been obtained, so a failed listing leaves the previous online
  // entries alone.
  m_table.ClearOnline();
  bool rejected = false;
  char serial[256] = "";
  for (uint32_t i = 0; i < count; ++i) {
    usb_device_desc desc = {};
    sts = m_popenusb->pfnopenusb_parse_device_desc(m_popenusb->handle, devids[i], nullptr, 0, &desc);
    if (sts != 0) {
      // One unreadable descriptor skips that device only; the rest are still matched.
      OSLOGDBG(OS_LOG_ERROR, "usbpnp>>> probe: Unable to parse device descriptor %d: %s", (int)devids[i],
               m_popenusb->pfnopenusb_strerror ? m_popenusb->pfnopenusb_strerror(sts) : "");
      continue;
    }
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>>    Max Packet Size 0...%d", (int)desc.bMaxPacketSize0);
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>>    Vendor Id...........0x%04x", (unsigned)desc.idVendor);
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>>    Product Id..........0x%04x", (unsigned)desc.idProduct);
    MatchDevice((unsigned long)devids[i], desc, &rejected, serial, sizeof serial);
  }
  if (devids && m_popenusb->pfnopenusb_free_devid_list) m_popenusb->pfnopenusb_free_devid_list(devids);
  if (!m_table.SortModelsFirst()) return OS_STS_FAIL;
  if (m_table.SelectFirstModels()) return OS_STS_SUCCESS;
  // A rejected serial number is reported here only if no model was selected at all.
  if (rejected) OSLOG(OS_LOG_ERROR, "usbpnp>>> probe failed because the serial number is out of range...<%s>", serial);
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe exit...");
  return OS_STS_NO_SUCH_ITEM;
}

// One device against the registered entries in their order (one pass with
// no entry when none is registered); each match is one online entry.
void COsUsbProbeLegacy::MatchDevice(unsigned long a_devid, const usb_device_desc& a_desc, bool* a_pblRejected,
                                    char* a_szSerial, size_t a_sizeSerial) {
  unsigned int filters = m_table.FilterCount();
  // With three filters this makes three passes, and a device that fits two of them gets two online
  // entries. With no filters the single pass has a null filter and accepts every device.
  for (unsigned int u32Filter = 0; u32Filter < (filters ? filters : 1); ++u32Filter) {
    OSLOGDBG(OS_LOG_DEVICE, "usbpnp>>>    u32Filter...........%d", (int)u32Filter);
    const OsUsbInfo* filter = filters ? m_table.Filter(u32Filter) : nullptr;
    if (filter) {
      const OsUsbFind& entry = filter->osusbfind;
      // Only the low 16 bits of the registered ids count, since descriptor ids are that wide: a
      // sign-extended 0xFFFF8001 still equals 0x8001.
      if ((entry.lVid & 0xFFFF) != a_desc.idVendor || (entry.lPid & 0xFFFF) != a_desc.idProduct) continue;
      if (!InSerialRange(entry, a_devid, a_szSerial, a_sizeSerial)) {
        *a_pblRejected = true;
        continue;
      }
    }
    Accept(filter, a_devid, a_desc);
  }
}

bool COsUsbProbeLegacy::InSerialRange(const OsUsbFind& a_entry, unsigned long a_devid, char* a_szSerial,
                                      size_t a_sizeSerial) {
  bool hasMin = a_entry.szMinimumSerialNumber[0] != 0;
  bool hasMax = a_entry.szMaximumSerialNumber[0] != 0;
  // Without limits the device is not asked for its serial number.
  if (!hasMin && !hasMax) return true;
  // Zeroed memory leaves the serial number empty if GnuGetInfo is not called, and an empty one
  // passes below.
  OsUsbInfo* scratch = static_cast<OsUsbInfo*>(calloc(1, sizeof(OsUsbInfo)));
  if (!scratch) return true;
  if (m_posusb && m_popenusb) m_posusb->GnuGetInfo((unsigned long)m_popenusb->handle, a_devid, scratch);
  COsString::SStrCpy(a_szSerial, a_sizeSerial, scratch->osusbfind.szSerialNumber);
  free(scratch);
  if (!a_szSerial[0]) return true;
  // The comparison is numeric, so "00120" counts as 120. With limits 100 and 200, both ends pass
  // and 201 fails.
  int n = atoi(a_szSerial);
  int lo = atoi(a_entry.szMinimumSerialNumber);
  int hi = atoi(a_entry.szMaximumSerialNumber);
  bool pass = true;
  if (hasMin && hasMax && (n < lo || n > hi)) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> scanner doesn't meet the serial number range...<%d> < <%d> < <%d> fails", lo, n,
             hi);
    // An absent limit converts to 0, so each one-sided case must exclude the other limit: with
    // only a minimum of 100, testing 150 against a maximum of 0 would reject it.
    pass = false;
  } else if (hasMin && !hasMax && n < lo) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> scanner doesn't meet the minimum serial number value...<%d> < <%d> fails", n, lo);
    pass = false;
  } else if (hasMax && !hasMin && n > hi) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> scanner doesn't meet the maximum serial number value...<%d> > <%d> fails", n, hi);
    pass = false;
  }
  if (!pass) {
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Vendor Id...........0x%04x", (unsigned)a_entry.lVid);
    OSLOGDBG(OS_LOG_INFO, "usbpnp>>> Product Id..........0x%04x", (unsigned)a_entry.lPid);
  }
  return pass;
}

void COsUsbProbeLegacy::Accept(const OsUsbInfo* a_pfilter, unsigned long a_devid, const usb_device_desc& a_desc) {
  unsigned int index = m_table.OnlinePosition();
  OsUsbInfo* online = m_table.NextOnline(a_pfilter ? a_pfilter->osusbfind.szModelName : "");
  // Without a slot the device is dropped and the position stays where it was.
  if (!online) return;
  OsUsbFind& find = online->osusbfind;
  if (a_pfilter) {
    // Copies the whole filter, including its state 1 and disconnected mark, so the online values
    // below have to be set afterwards.
    memcpy(online, a_pfilter, sizeof *online);
  } else {
    find.eosusbwire = OS_USBWIRE_USB;
    // With no filter to copy from, the entry is put in group "models", the group Probe needs to
    // report success.
    COsString::SStrCpy(find.szGroup, sizeof find.szGroup, "models");
    COsString::SStrCpy(find.szDeviceType, sizeof find.szDeviceType, "adf");
    find.lVid = a_desc.idVendor;
    find.lPid = a_desc.idProduct;
  }
  online->u64Devid = a_devid;
  // This replaces whatever the filter held, and a serial number read by InSerialRange is not
  // carried over either.
  COsString::SStrCpy(find.szSerialNumber, sizeof find.szSerialNumber, "0000000000000000");
  find.iRevision = 0;
  find.eosusbversion = OS_USBVERSION_20;
  online->u32EntryState = 2;
  find.eosusbconnection = OS_USBCONNECTION_CONNECTED;
  OSLOGDBG(OS_LOG_INFO, "usbpnp>>> probe(%d): 0x%04x 0x%04x 0x%04x(hardcoded) <%s> rev_0000(hardcoded)", (int)index,
           (unsigned)find.lVid, (unsigned)find.lPid, (unsigned)find.eosusbversion, find.szSerialNumber);
  // The position moves on only after the entry is complete, for example from 2 to 3 once entry 2
  // is filled.
  m_table.SetOnlinePosition(index + 1);
}

EOSSTS COsUsbProbeLegacy::Simulate() { return m_table.Simulate(true); }
