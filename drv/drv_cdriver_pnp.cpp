// The driver's filter of the device layer's PnP-change reports: while a
// session is open, the list of added and removed devices is cut down to
// what concerns this driver's flatbed arrangement and raised as a driver
// event.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "drv/drv_configtext.h"
#include "os/os_coscfg.h"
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

// The flatbed arrangement the model configuration holds.
// The texts are copies: the store may move its own when one is set.
struct PnpFlatbed {
  CDatabase* pdatabase;
  bool* pblRemoved;
  char szModel[512];
  char szKind[512];
  char szFile[512];
};

void ReadDevice(const char* a_szDevice, PnpDevice* a_pdevice) {
  COsXml::GetContent(a_szDevice, "<pnp>", "</pnp>", a_pdevice->szPnp, kFieldSize, false);
  COsXml::GetContent(a_szDevice, "<model>", "</model>", a_pdevice->szModel, kFieldSize, false);
  COsXml::GetContent(a_szDevice, "<devicetype>", "</devicetype>", a_pdevice->szDeviceType, kFieldSize, false);
  COsXml::GetContent(a_szDevice, "<devicefilename>", "</devicefilename>", a_pdevice->szDeviceFileName, kFieldSize,
                     false);
}

void CopyConfig(CDatabase* a_pdatabase, const char* a_szKey, EDBCONFIGTARGET a_etarget, char (&a_szOut)[512]) {
  COsString::SStrCpy(a_szOut, sizeof a_szOut, DrvConfigText(a_pdatabase, a_szKey, a_etarget));
}

void SetFlatbedFile(PnpFlatbed* a_pflatbed, const char* a_szFile) {
  COsString::SStrCpy(a_pflatbed->szFile, sizeof a_pflatbed->szFile, a_szFile);
  a_pflatbed->pdatabase->ConfigSetString("devicefilenameflatbed", a_szFile, DB_CONFIG_TARGET_SCANNER);
}

// The flatbed's own coming and going.  1 keep, 0 drop, -1 not decided here.
int FlatbedArrival(PnpFlatbed* a_pflatbed, const PnpDevice& a_device, const char* a_szDiscard) {
  const bool isFlatbedModel = strcmp(a_device.szModel, a_pflatbed->szModel) == 0;
  if (strcmp(a_device.szPnp, "removed") == 0) {
    if (a_pflatbed->szFile[0] && strcmp(a_device.szDeviceFileName, a_pflatbed->szFile) == 0) {
      SetFlatbedFile(a_pflatbed, "");
      *a_pflatbed->pblRemoved = true;
      return 1;
    }
    if (!a_pflatbed->szFile[0]) return 1;
  } else if (strcmp(a_device.szPnp, "added") == 0) {
    if (isFlatbedModel && a_pflatbed->szFile[0] && strcmp(a_device.szDeviceFileName, a_pflatbed->szFile) == 0) {
      OSLOGDBG(OS_LOG_INFO, "%s", a_szDiscard);
      return 0;
    }
    if (!a_pflatbed->szFile[0] || *a_pflatbed->pblRemoved) {
      if (isFlatbedModel) {
        SetFlatbedFile(a_pflatbed, a_device.szDeviceFileName);
        *a_pflatbed->pblRemoved = false;
      }
      return 1;
    }
  }
  return -1;
}

bool KeepDevice(PnpFlatbed* a_pflatbed, const PnpDevice& a_device) {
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
bool FilterDevices(PnpFlatbed* a_pflatbed, const char* a_szList, char* a_szDevice, char* a_szOut,
                   unsigned long a_u32Size) {
  static const char kOpen[] = "<device>";
  static const char kClose[] = "</device>";
  bool any = false;
  for (const char* p = strstr(a_szList, kOpen); p; p = strstr(p, kOpen)) {
    const char* content = p + sizeof kOpen - 1;
    const char* end = strstr(content, kClose);
    if (!end) break;
    const size_t length = (size_t)(end - content);
    memcpy(a_szDevice, content, length);
    a_szDevice[length] = 0;
    PnpDevice device = {};
    ReadDevice(a_szDevice, &device);
    if (KeepDevice(a_pflatbed, device)) {
      COsString::SStrCatf(a_szOut, a_u32Size, "%s%s%s", kOpen, a_szDevice, kClose);
      any = true;
    }
    p = end + sizeof kClose - 1;
  }
  return any;
}

}  // namespace

EOSSTS CDriver::PnpChange(DevCallBackData* a_pdevcallbackdata) {
  DriverState* st = m_pdriverstate;
  if (!st || !a_pdevcallbackdata || !a_pdevcallbackdata->szText) return OS_STS_SUCCESS;
  if (!g_poslog || g_poslog->GetDsState() <= 3) return OS_STS_SUCCESS;
  const char* report = a_pdevcallbackdata->szText;
  const unsigned long size = strlen(report) + 1;
  char* list = static_cast<char*>(OsMemAlloc(size));
  char* device = static_cast<char*>(OsMemAlloc(size));
  // The kept devices and the list's own tags.
  const unsigned long outSize = size + 32;
  char* out = static_cast<char*>(OsMemAlloc(outSize));
  if (!list || !device || !out) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
  } else if (!COsXml::GetContent(report, "<pnpchange>", "</pnpchange>", list, size, false) || !list[0]) {
    OSLOGDBG(OS_LOG_INFO, "pnp: discard empty list...");
  } else {
    OSLOGDBG(OS_LOG_INFO, "before...<%s>", list);
    PnpFlatbed flatbed = {st->pdatabase, &st->blFlatbedRemoved, "", "", ""};
    CopyConfig(st->pdatabase, "model", DB_CONFIG_TARGET_FLATBED, flatbed.szModel);
    CopyConfig(st->pdatabase, "devicetypeflatbed", DB_CONFIG_TARGET_SCANNER, flatbed.szKind);
    CopyConfig(st->pdatabase, "devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER, flatbed.szFile);
    COsString::SStrCpy(out, outSize, "<pnpchange>");
    const bool kept = FilterDevices(&flatbed, list, device, out, outSize);
    COsString::SStrCat(out, outSize, "</pnpchange>");
    OSLOGDBG(OS_LOG_INFO, "after...<%s>", out);
    if (!kept)
      OSLOGDBG(OS_LOG_INFO, "pnp: discard empty list...");
    else if (COsCfg::IsWia())
      st->pdev->SessionBounce();
    else
      st->pdev->SetDriverEvent(DEV_EVENT_PNPCHANGE, out);
  }
  OsMemFree(out);
  OsMemFree(device);
  OsMemFree(list);
  return OS_STS_SUCCESS;
}
