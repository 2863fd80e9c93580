// Finding devices through the probe: each answer fills the caller's device
// record from the description the probe hands out.  Also the check made
// before a device is opened, the short wire text and the device-information
// text.
#include <cstdio>
#include <cstring>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosdevicelist.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosusb.h"
#include "os/os_cosusb_impl.h"
#include "os/os_cosusbimpl.h"
#include "os/os_cosusbprobe.h"
#include "os/os_cosxml.h"

namespace {

// This is the size GetDeviceInfo reports when it is asked without a buffer. It is a suggestion to
// the caller, as the text is built within whatever size is then passed.
const size_t kDeviceInfoSize = 8192;

// A null or empty group accepts any device; otherwise the names must match exactly, including
// case.
bool WantedGroup(const OsUsbInfo* a_posusbinfo, const char* a_szGroup) {
  return !a_szGroup || !a_szGroup[0] || !strcmp(a_posusbinfo->osusbfind.szGroup, a_szGroup);
}

// The template accepts only two arrays of the same length, so a mismatch between fields fails to
// compile. All N bytes are copied and the last is set to zero, so the target ends in a terminator
// even when the source has none.
template <size_t N>
void CopyText(char (&a_szTo)[N], const char (&a_szFrom)[N]) {
  memcpy(a_szTo, a_szFrom, N);
  a_szTo[N - 1] = 0;
}

void LogRecord(const OsUsbFind* a_p) {
  // The test comes first so that the lines below cost nothing when debugging is off.
  if (!g_poslog || !g_poslog->GetDebugLevel()) return;
  OSLOG(OS_LOG_DEVICE, "%s", "");
  OSLOG(OS_LOG_DEVICE, "usb>>> eosusbwire:             0x%x", (unsigned)a_p->eosusbwire);
  OSLOG(OS_LOG_DEVICE, "usb>>> eosusbversion:          %d", (int)a_p->eosusbversion);
  OSLOG(OS_LOG_DEVICE, "usb>>> lVid:                   0x%04x", (unsigned)a_p->lVid);
  OSLOG(OS_LOG_DEVICE, "usb>>> lPid:                   0x%04x", (unsigned)a_p->lPid);
  OSLOG(OS_LOG_DEVICE, "usb>>> szDeviceFriendlyName:   %s", a_p->szDeviceFriendlyName);
  OSLOG(OS_LOG_DEVICE, "usb>>> szModelName:            %s", a_p->szModelName);
  OSLOG(OS_LOG_DEVICE, "usb>>> szDeviceType:           %s", a_p->szDeviceType);
  OSLOG(OS_LOG_DEVICE, "usb>>> szGroup:                %s", a_p->szGroup);
  OSLOG(OS_LOG_DEVICE, "usb>>> szMfg:                  %s", a_p->szMfg);
  OSLOG(OS_LOG_DEVICE, "usb>>> szMdl:                  %s", a_p->szMdl);
  OSLOG(OS_LOG_DEVICE, "usb>>> szSerialNumber:         %s", a_p->szSerialNumber);
  OSLOG(OS_LOG_DEVICE, "usb>>> sizetMaxChunkSize:      %d", (int)a_p->sizetMaxChunkSize);
  OSLOG(OS_LOG_DEVICE, "usb>>> eosusbconnection:       %d", (int)a_p->eosusbconnection);
  OSLOG(OS_LOG_DEVICE, "usb>>> szFlatbedIntegrated:    %s", a_p->szFlatbedIntegrated);
}

}  // namespace

// Finding is refused while a device is open and without a record to fill.
bool COsUsbImpl::FindAllowed(OsUsbFind* a_posusbfind) {
  if (m_pstate->u32Open) {
    OSLOG(OS_LOG_ERROR, "usb>>> device is already open...");
    return false;
  }
  if (!a_posusbfind) {
    OSLOG(OS_LOG_ERROR, "usb>>> a_posusbfind is null...");
    return false;
  }
  return true;
}

// Refreshes the probe, walks its devices to the first one of the wanted group and makes that the
// current device. FindNext then continues from the probe's position, so this call has to come
// first.
EOSSTS COsUsbImpl::FindFirst(OsUsbFind* a_posusbfind, const char* a_szGroup) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::FindFirst...");
  if (!FindAllowed(a_posusbfind)) return OS_STS_FAIL;
  COsUsbProbe* probe = m_pstate->posusbprobe;
  if (!probe) {
    OSLOG(OS_LOG_ERROR, "usb>>> no probe, nothing can be found...");
    return OS_STS_FAIL;
  }
  // A status other than success goes back to the caller unchanged. The current device from an
  // earlier search is kept in that case.
  EOSSTS sts = probe->Probe();
  if (sts != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> nothing found...");
    return sts;
  }
  m_pstate->blSimulation = probe->IsSimulation();
  OsUsbInfo* device = probe->GetFirst();
  while (device && !WantedGroup(device, a_szGroup)) device = probe->GetNext();
  // The assignment is made for a null result too. A search without a match therefore clears the
  // current device, and a following FindNext is refused.
  m_pstate->posusbinfo = device;
  if (!device) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> nothing found...");
    return OS_STS_NO_SUCH_ITEM;
  }
  CopyOsUsbFindFromOsUsbInfo(a_posusbfind, device);
  // Update is given the caller's record after the copy, so it works on filled fields. FindNext
  // makes no such call.
  COsDeviceList::Update(a_posusbfind, &device->osusbfind);
  OSLOGDBG(OS_LOG_INFO, "usb>>> we found something...");
  return OS_STS_SUCCESS;
}

// Continues the walk FindFirst began, without probing again. The current device stays the one
// FindFirst chose, so GetWire without a record and GetDeviceInfo go on describing that one.
EOSSTS COsUsbImpl::FindNext(OsUsbFind* a_posusbfind, const char* a_szGroup) {
  OSLOGDBG(OS_LOG_INFO, "usb>>> COsUsbImpl::FindNext...");
  if (!m_pstate->posusbinfo || !m_pstate->posusbprobe) {
    OSLOG(OS_LOG_ERROR, "usb>>> must call FindFirst first...");
    return OS_STS_FAIL;
  }
  if (!FindAllowed(a_posusbfind)) return OS_STS_FAIL;
  OsUsbInfo* device = m_pstate->posusbprobe->GetNext();
  while (device && !WantedGroup(device, a_szGroup)) device = m_pstate->posusbprobe->GetNext();
  // The caller's record is not touched when the walk has run out.
  if (!device) {
    OSLOGDBG(OS_LOG_INFO, "usb>>> nothing found...");
    return OS_STS_NO_SUCH_ITEM;
  }
  CopyOsUsbFindFromOsUsbInfo(a_posusbfind, device);
  OSLOGDBG(OS_LOG_INFO, "usb>>> we found something...");
  return OS_STS_SUCCESS;
}

// Translates a probe entry into the caller's record. The wire decides which of the version,
// address and inquiry fields carry data; the texts and the connection are copied for any wire.
EOSSTS COsUsbImpl::CopyOsUsbFindFromOsUsbInfo(OsUsbFind* a_posusbfind, OsUsbInfo* a_posusbinfo) {
  if (!a_posusbfind) {
    OSLOG(OS_LOG_ERROR, "a_posusbfind is null...");
    return OS_STS_FAIL;
  }
  if (!a_posusbinfo) {
    OSLOG(OS_LOG_ERROR, "a_posusbinfo is null...");
    return OS_STS_FAIL;
  }
  OsUsbFind& to = *a_posusbfind;
  const OsUsbFind& from = a_posusbinfo->osusbfind;
  // This points to the entry itself and not to a copy, so it can be used only as long as that
  // entry exists.
  to.pvOsUsbInfo = a_posusbinfo;
  to.eosusbwire = from.eosusbwire;
  switch (from.eosusbwire) {
    case OS_USBWIRE_USB:
      // The entry holds the version as a number and the record gets one of three constants: 0x110
      // is at most 0x1FF and gives OS_USBVERSION_11, 0x200 and 0x210 give OS_USBVERSION_20, and
      // 0x300 gives OS_USBVERSION_30.
      to.eosusbversion = from.eosusbversion <= 0x1FF   ? OS_USBVERSION_11
                         : from.eosusbversion <= 0x2FF ? OS_USBVERSION_20
                                                       : OS_USBVERSION_30;
      to.lVid = from.lVid;
      to.lPid = from.lPid;
      to.sizetMaxChunkSize = CalculateMaxChunkSize(OS_USBWIRE_USB, true);
      // Fields that don't apply to this wire are cleared, because the caller may pass a record
      // still holding an earlier device.
      to.szNetAddress[0] = 0;
      memset(&to.osscsiinquiry, 0, sizeof to.osscsiinquiry);
      break;
    case OS_USBWIRE_ETHER:
    case OS_USBWIRE_WIFI:
    case OS_USBPIPE_STATICIP:
      to.eosusbversion = OS_USBVERSION_NONE;
      to.lVid = from.lVid;
      to.lPid = from.lPid;
      to.sizetMaxChunkSize = CalculateMaxChunkSize(from.eosusbwire, true);
      CopyText(to.szNetAddress, from.szNetAddress);
      memset(&to.osscsiinquiry, 0, sizeof to.osscsiinquiry);
      break;
    case OS_USBPIPE_1394:
      to.eosusbversion = OS_USBVERSION_NONE;
      to.lVid = from.lVid;
      to.lPid = from.lPid;
      to.sizetMaxChunkSize = CalculateMaxChunkSize(OS_USBPIPE_1394, true);
      to.szNetAddress[0] = 0;
      // This is the one wire for which the inquiry data is kept; the other known wires zero it.
      memcpy(&to.osscsiinquiry, &from.osscsiinquiry, sizeof to.osscsiinquiry);
      break;
    default:
      // An unknown wire is logged but does not stop the copy. The version, ids, chunk size and
      // address keep what the caller's record held, and the texts below are still filled.
      OSLOG(OS_LOG_ERROR, "unrecognized eosusbwire...%d", (int)from.eosusbwire);
      break;
  }
  CopyText(to.szDeviceFriendlyName, from.szDeviceFriendlyName);
  CopyText(to.szModelName, from.szModelName);
  CopyText(to.szDeviceType, from.szDeviceType);
  CopyText(to.szGroup, from.szGroup);
  CopyText(to.szMfg, from.szMfg);
  CopyText(to.szMdl, from.szMdl);
  CopyText(to.szSerialNumber, from.szSerialNumber);
  CopyText(to.szDeviceFileName, from.szDeviceFileName);
  CopyText(to.szMdnsName, from.szMdnsName);
  CopyText(to.szFlatbedIntegrated, from.szFlatbedIntegrated);
  // Entry states 2 and 3 count as connected and any other value as disconnected.
  to.eosusbconnection = a_posusbinfo->u32EntryState == 2 || a_posusbinfo->u32EntryState == 3
                            ? OS_USBCONNECTION_CONNECTED
                            : OS_USBCONNECTION_DISCONNECTED;
  LogRecord(&to);
  return OS_STS_SUCCESS;
}

bool COsUsbImpl::Validate(OsUsbFind*) {
  std::string application = OsUsbCfgText(OS_CFGSECTION_MAIN, OS_CFGTAG_APPLICATION);
  char* text = nullptr;
  // The text is matched anywhere in the application setting. In that case the device list kept in
  // the state is used in place of the text from DeviceConfig.
  if (application.find("usbtst") != std::string::npos) {
    // A missing list is duplicated as an empty string, so null here can only mean that the copy
    // failed. Having a copy lets both branches end in the same OsMemFree.
    text = COsString::StrDup(m_pstate->szDeviceList ? m_pstate->szDeviceList : "", __FILE__, __LINE__);
    if (!text) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsMemAlloc failed...");
      return false;
    }
  } else {
    text = COsUsb::DeviceConfig(nullptr);
    if (!text) {
      OSLOG(OS_LOG_ERROR, "usbpnp>>> OsUsbDeviceConfig failed...");
      return false;
    }
    // Source and target are the same buffer, so the content between the tags replaces the full
    // text in place.
    COsXml::GetContent(text, "<devdevicelist>", "</devdevicelist>", text, 0, true);
  }
  OsMemFree(text);
  return true;
}

// Describes the given record, or the current device when none is given. Known wires return fixed
// texts and leave a_szWire unwritten, so callers must use the returned pointer and not their
// buffer.
const char* COsUsbImpl::GetWire(OsUsbFind* a_posusbfind, char* a_szWire, size_t a_size) {
  const OsUsbFind* find = a_posusbfind ? a_posusbfind : m_pstate->posusbinfo ? &m_pstate->posusbinfo->osusbfind : nullptr;
  if (!find) return "WIRE-???";
  switch (find->eosusbwire) {
    case OS_USBWIRE_USB:
      // The cast lets the plain number 0x100 stand beside the version constants. Records filled by
      // CopyOsUsbFindFromOsUsbInfo hold one of those constants, while the current device's own
      // record holds the number the probe gave it.
      switch ((unsigned int)find->eosusbversion) {
        case 0x100: return "USBSCAN/1.0";
        case OS_USBVERSION_11: return "USBSCAN/1.1";
        case OS_USBVERSION_20: return "USBSCAN/2.0";
        case OS_USBVERSION_30: return "USBSCAN/3.0";
        default: break;
      }
      snprintf(a_szWire, a_size, "USBSCAN/UNKNOWN(%d)", (int)find->eosusbversion);
      return a_szWire;
    case OS_USBWIRE_ETHER: return "ETHER";
    case OS_USBWIRE_WIFI: return "WIFI";
    case OS_USBPIPE_STATICIP: return "STATICIP";
    default:
      snprintf(a_szWire, a_size, "UNKNOWN(%d)", (int)find->eosusbwire);
      return a_szWire;
  }
}

// Meant for two calls: without a buffer, or with size zero, it reports the size to allocate; with
// a buffer it writes the text and reports the length used.
EOSSTS COsUsbImpl::GetDeviceInfo(unsigned char* a_pbBuffer, size_t a_sizeBuffer, size_t* a_psizeReturned) {
  if (!a_pbBuffer || !a_sizeBuffer) {
    if (a_psizeReturned) *a_psizeReturned = kDeviceInfoSize;
    return OS_STS_SUCCESS;
  }
  OsUsbFind record;
  // The current device is preferred, with the record kept in osusbopen as the fallback. A copy is
  // taken because blComplete is changed next and the original must keep its own value.
  memcpy(&record, m_pstate->posusbinfo ? &m_pstate->posusbinfo->osusbfind : &m_pstate->osusbopen.osusbfind,
         sizeof record);
  record.blComplete = true;
  char* text = reinterpret_cast<char*>(a_pbBuffer);
  // With the buffer cleared, an empty first character after the call means that no text was
  // written.
  memset(text, 0, a_sizeBuffer);
  COsDeviceList::CreateDeviceList(nullptr, false, &record, text, (int)a_sizeBuffer, nullptr, false, false, nullptr,
                                  false, false);
  if (text[0]) {
    // Removes one tab from lines indented by one to three tabs. The shallowest goes first: in the
    // reverse order a line with three tabs would become two, then one, then none.
    COsString::SStrReplace(text, a_sizeBuffer, "\n\t<", "\n<", true);
    COsString::SStrReplace(text, a_sizeBuffer, "\n\t\t<", "\n\t<", true);
    COsString::SStrReplace(text, a_sizeBuffer, "\n\t\t\t<", "\n\t\t<", true);
  }
  // The terminator is counted, so a text of 100 characters reports 101.
  if (a_psizeReturned) *a_psizeReturned = strlen(text) + 1;
  OSLOGDBG(OS_LOG_INFO, "GetDeviceInfo: <%s>", text);
  return OS_STS_SUCCESS;
}

// ---------------------------------------------------------------------------
// The handle.

EOSSTS COsUsb::FindFirstConnected(OsUsbFind* a_posusbfind, const char* a_szGroup) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->FindFirst(a_posusbfind, a_szGroup);
}

EOSSTS COsUsb::FindNextConnected(OsUsbFind* a_posusbfind, const char* a_szGroup) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL);
  return m_posusbimpl->FindNext(a_posusbfind, a_szGroup);
}

namespace {

// The selection and constraint walks: the probe's entry copied into the
// caller's record, without refreshing the probe.
EOSSTS Walk(COsUsbImpl* a_pimpl, OsUsbFind* a_posusbfind, OsUsbInfo* (COsUsbProbe::*a_pfnWalk)()) {
  // The record is tested before the walk, so a null record does not move the probe on to another
  // entry.
  if (!a_posusbfind) {
    OSLOG(OS_LOG_ERROR, "a_posusbfind is null...");
    return OS_STS_FAIL;
  }
  COsUsbProbe* probe = a_pimpl->Probe();
  // The walk is a pointer to a probe method, which lets one function serve four lookups. A facade
  // without a probe gives the same answer as a walk with no entry left.
  OsUsbInfo* entry = probe ? (probe->*a_pfnWalk)() : nullptr;
  if (!entry) return OS_STS_NO_SUCH_ITEM;
  return a_pimpl->CopyOsUsbFindFromOsUsbInfo(a_posusbfind, entry);
}

}  // namespace

// Generates a handle method that checks the implementation and passes the named probe method to
// Walk. These methods don't go through FindAllowed, so an open device doesn't refuse them.
#define FACADE_WALK(name, walk)                                                       \
  EOSSTS COsUsb::name(OsUsbFind* a_posusbfind) {                                      \
    OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", OS_STS_FAIL); \
    return Walk(m_posusbimpl, a_posusbfind, &COsUsbProbe::walk);                      \
  }

// Each First method begins a walk that its Next partner continues: the selection pair over the
// online entries, the constraint pair over the filter entries.
FACADE_WALK(FindFirstDeviceSelection, GetFirstOnline)
FACADE_WALK(FindNextDeviceSelection, GetNextOnline)
FACADE_WALK(FindFirstConstraint, GetFirstFilter)
FACADE_WALK(FindNextConstraint, GetNextFilter)

const char* COsUsb::GetWire(OsUsbFind* a_posusbfind) {
  // Each thread has its own text, so a facade used on another thread never
  // overwrites it.
  static thread_local char s_szWire[32];
  // The longest text for an unknown version is 16 characters, 11 for the number and a closing
  // bracket, 28 in all, which fits in 32. A later call on the same thread may overwrite the text,
  // so a caller that keeps it should copy it.
  return GetWire(a_posusbfind, s_szWire, sizeof s_szWire);
}

const char* COsUsb::GetWire(OsUsbFind* a_posusbfind, char* a_szWire, size_t a_size) {
  OS_BODY_OR_RETURN(m_posusbimpl, OS_LOG_ERROR, "m_posusbimpl is null...", "???");
  // A missing buffer is refused even for wires with a fixed text, so the result doesn't depend on
  // which device is described.
  if (!a_szWire || !a_size) return "???";
  return m_posusbimpl->GetWire(a_posusbfind, a_szWire, a_size);
}
