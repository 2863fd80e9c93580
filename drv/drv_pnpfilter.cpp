// The driver's filter of a PnP-change list.
#include "drv/drv_pnpfilter.h"

#include <cstring>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

const unsigned long kFieldSize = 64;

// What one <device> of the list says of itself.
struct PnpDevice {
  char szPnp[kFieldSize];
  char szModel[kFieldSize];
  char szDeviceType[kFieldSize];
  char szDeviceFileName[kFieldSize];
};

// What GetContent returns is not looked at; the caller passes a zeroed record, which gives every
// field a defined start.
void ReadDevice(const char* a_szDevice, PnpDevice* a_pdevice) {
  COsXml::GetContent(a_szDevice, "<pnp>", "</pnp>", a_pdevice->szPnp, kFieldSize, false);
  COsXml::GetContent(a_szDevice, "<model>", "</model>", a_pdevice->szModel, kFieldSize, false);
  COsXml::GetContent(a_szDevice, "<devicetype>", "</devicetype>", a_pdevice->szDeviceType, kFieldSize, false);
  COsXml::GetContent(a_szDevice, "<devicefilename>", "</devicefilename>", a_pdevice->szDeviceFileName, kFieldSize,
                     false);
}

void SetFlatbedFile(DrvPnpFlatbed* a_pflatbed, const char* a_szFile) {
  COsString::SStrCpy(a_pflatbed->szFile, sizeof a_pflatbed->szFile, a_szFile);
}

// The flatbed's own coming and going.  1 keep, 0 drop, -1 not decided here.
int FlatbedArrival(DrvPnpFlatbed* a_pflatbed, const PnpDevice& a_device, const char* a_szDiscard) {
  const bool isFlatbedModel = strcmp(a_device.szModel, a_pflatbed->szModel) == 0;
  if (strcmp(a_device.szPnp, "removed") == 0) {
    if (a_pflatbed->szFile[0] && strcmp(a_device.szDeviceFileName, a_pflatbed->szFile) == 0) {
      SetFlatbedFile(a_pflatbed, "");
      a_pflatbed->blRemoved = true;
      return 1;
    }
    // With no device file on record nothing can be matched, so every removal is passed on.
    if (!a_pflatbed->szFile[0]) return 1;
  } else if (strcmp(a_device.szPnp, "added") == 0) {
    if (isFlatbedModel && a_pflatbed->szFile[0] && strcmp(a_device.szDeviceFileName, a_pflatbed->szFile) == 0) {
      OSLOGDBG(OS_LOG_INFO, "%s", a_szDiscard);
      return 0;
    }
    // While the flatbed is away any arrival is kept, but only one of the flatbed's own model takes
    // over the file and ends the removed state.
    if (!a_pflatbed->szFile[0] || a_pflatbed->blRemoved) {
      if (isFlatbedModel) {
        SetFlatbedFile(a_pflatbed, a_device.szDeviceFileName);
        a_pflatbed->blRemoved = false;
      }
      return 1;
    }
  }
  return -1;
}

// Without a kind there is nothing to filter and each device is kept. The two known kinds differ in
// what happens to a device FlatbedArrival leaves open (-1): the integrated kind keeps it unless it
// is an integrated flatbed, the accessory kind drops it.
bool KeepDevice(DrvPnpFlatbed* a_pflatbed, const PnpDevice& a_device) {
  const char* kind = a_pflatbed->szKind;
  const bool integratedDevice = strcmp(a_device.szDeviceType, "flatbedintegrated") == 0;
  if (!kind[0]) return true;
  if (strcmp(kind, "flatbedintegrated") == 0) {
    const int decided = FlatbedArrival(a_pflatbed, a_device, "pnp: flatbed integrated, discard adding flatbed...");
    if (decided >= 0) return decided == 1;
    if (!integratedDevice) return true;
    OSLOGDBG(OS_LOG_INFO, "pnp: flatbed integrated, discard new integrated flatbed...");
    return false;
  }
  if (strcmp(kind, "flatbedaccessory") == 0) {
    // Tested before FlatbedArrival, so that an integrated flatbed can never be stored as the
    // accessory's device file.
    if (integratedDevice) {
      OSLOGDBG(OS_LOG_INFO, "pnp: flatbed accessory, discard integrated flatbed (we have an accessory)...");
      return false;
    }
    const int decided = FlatbedArrival(a_pflatbed, a_device, "pnp: flatbed accessory, discard adding flatbed...");
    if (decided >= 0) return decided == 1;
    OSLOGDBG(OS_LOG_INFO, "pnp: flatbed accessory, unrecognized device...");
    return false;
  }
  OSLOG(OS_LOG_PROGRAM, "pnp: unrecognized devicetype...<%s>", kind);
  return false;
}

// Appends every device of the list that is kept; false when none is.
bool FilterDevices(DrvPnpFlatbed* a_pflatbed, const char* a_szList, char* a_szDevice, char* a_szOut,
                   unsigned long a_u32Size) {
  static const char kOpen[] = "<device>";
  static const char kClose[] = "</device>";
  bool any = false;
  for (const char* p = strstr(a_szList, kOpen); p; p = strstr(p, kOpen)) {
    const char* content = p + sizeof kOpen - 1;
    const char* end = strstr(content, kClose);
    // An element without its closing tag ends the scan; devices handled before it stay in the
    // output.
    if (!end) break;
    const size_t length = (size_t)(end - content);
    // The caller's buffer is as long as the whole list plus a terminator, so the content of one
    // element fits in it.
    memcpy(a_szDevice, content, length);
    a_szDevice[length] = 0;
    PnpDevice device = {};
    ReadDevice(a_szDevice, &device);
    if (KeepDevice(a_pflatbed, device)) {
      COsString::SStrCatf(a_szOut, a_u32Size, "%s%s%s", kOpen, a_szDevice, kClose);
      any = true;
    }
    // The search resumes behind the closing tag, since the loop's own step looks from p onward.
    p = end + sizeof kClose - 1;
  }
  return any;
}

}  // namespace

// The chain stops at the first failure, so after a false return the output may hold just the
// opening tag and must not be used. Changes made to the flatbed record stay in force even then.
bool DrvPnpFilter(DrvPnpFlatbed* a_pflatbed, const char* a_szList, char* a_szOut, unsigned long a_u32Size) {
  char* device = static_cast<char*>(OsMemAlloc(strlen(a_szList) + 1));
  if (!device) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
    return false;
  }
  const bool kept = COsString::SStrPrintf(a_szOut, a_u32Size, "<pnpchange>") >= 0 &&
                    FilterDevices(a_pflatbed, a_szList, device, a_szOut, a_u32Size) &&
                    COsString::SStrCatf(a_szOut, a_u32Size, "</pnpchange>") >= 0;
  OsMemFree(device);
  return kept;
}
