// The device layer's PnP-change reports: while a session is open, the list
// of added and removed devices is filtered and raised as a driver event.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdriverstate.h"
#include "drv/drv_configtext.h"
#include "drv/drv_pnpfilter.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxml.h"

namespace {

// Taking the array by reference keeps its size in the type, so sizeof gives 512 here and not the
// size of a pointer.
void CopyConfig(CDatabase* a_pdatabase, const char* a_szKey, EDBCONFIGTARGET a_etarget, char (&a_szOut)[512]) {
  COsString::SStrCpy(a_szOut, sizeof a_szOut, DrvConfigText(a_pdatabase, a_szKey, a_etarget));
}

}  // namespace

EOSSTS CDriver::PnpChange(DevCallBackData* a_pdevcallbackdata) {
  DriverState* st = m_pdriverstate;
  if (!st || !a_pdevcallbackdata || !a_pdevcallbackdata->szText) return OS_STS_SUCCESS;
  // A session state of 3 or lower drops the report and still answers success, as does a report
  // without text.
  if (!g_poslog || g_poslog->GetDsState() <= 3) return OS_STS_SUCCESS;
  const char* report = a_pdevcallbackdata->szText;
  // The content between the tags is never longer than the report, so the report's length plus its
  // terminator is room enough for the list.
  const unsigned long size = strlen(report) + 1;
  char* list = static_cast<char*>(OsMemAlloc(size));
  // The kept devices and the list's own tags.
  const unsigned long outSize = size + 32;
  char* out = static_cast<char*>(OsMemAlloc(outSize));
  // Each branch from here on falls through to the two frees at the end; an early return inside one
  // would leak both buffers.
  if (!list || !out) {
    OSLOG(OS_LOG_PROGRAM, "OsMemAlloc failed...");
  } else if (!COsXml::GetContent(report, "<pnpchange>", "</pnpchange>", list, size, false) || !list[0]) {
    OSLOGDBG(OS_LOG_INFO, "pnp: discard empty list...");
  } else {
    OSLOGDBG(OS_LOG_INFO, "before...<%s>", list);
    // Copies: the store may move its texts when one is set.
    DrvPnpFlatbed flatbed = {};
    // The model is read from the flatbed's configuration, the device type and file name from the
    // scanner's.
    CopyConfig(st->pdatabase, "model", DB_CONFIG_TARGET_FLATBED, flatbed.szModel);
    CopyConfig(st->pdatabase, "devicetypeflatbed", DB_CONFIG_TARGET_SCANNER, flatbed.szKind);
    CopyConfig(st->pdatabase, "devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER, flatbed.szFile);
    flatbed.blRemoved = st->blFlatbedRemoved;
    // The removed flag and the file name go in with what earlier reports left and may come back
    // changed, so both are compared or stored afterwards.
    const bool kept = DrvPnpFilter(&flatbed, list, out, outSize);
    if (strcmp(flatbed.szFile, DrvConfigText(st->pdatabase, "devicefilenameflatbed")) != 0)
      st->pdatabase->ConfigSetString("devicefilenameflatbed", flatbed.szFile, DB_CONFIG_TARGET_SCANNER);
    // Stored even when no device was kept, so a report that raises no event can still change what
    // the next one starts from.
    st->blFlatbedRemoved = flatbed.blRemoved;
    OSLOGDBG(OS_LOG_INFO, "after...<%s>", kept ? out : "");
    if (!kept)
      OSLOGDBG(OS_LOG_INFO, "pnp: discard empty list...");
    else if (COsCfg::IsWia())
      st->pdev->SessionBounce();
    else
      st->pdev->SetDriverEvent(DEV_EVENT_PNPCHANGE, out);
  }
  OsMemFree(out);
  OsMemFree(list);
  return OS_STS_SUCCESS;
}
