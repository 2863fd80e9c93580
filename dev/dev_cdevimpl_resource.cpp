// The device resource: the lock the device-manager library holds for this
// driver, the spans in which it stays held across commands (with the
// image-processing component's resource), the session bounce and the
// device-online notifications.
#include "db/db_cdatabase.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coslog.h"

namespace {

// Passes lock, span and status requests on to the device link in m_pstate, and brings in the
// image-processing component where a span needs it. A span opens on the link first, then on the
// component's flatbed and feeder halves, and a half that fails closes what was opened before it. A
// successful ResourceBegin leaves the link's own resource locking disallowed until ResourceEnd, so
// the two calls belong in pairs.
const char kFlatbedKey[] = "modeldirectoryflatbed";

// Whether the flatbed's component takes part in a resource span.
bool FlatbedComponentUsed(EDBID_FIRMWARE a_halves, CDatabase* a_pdatabase) {
  // With both halves present the flatbed counts only if the configuration has its key. A single
  // half is decided without reading the database.
  return a_halves == DB_FIRMWARE_FLATBED ||
         (a_halves == DEV_FIRMWARE_BOTH && a_pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER));
}

}  // namespace

EDEVSTS CDevImpl::ResourceLock() {
  OSLOGDBG(OS_LOG_INFO, "ResourceLock...");
  // Without a link the lock counts as taken, and ResourceUnlock then does nothing.
  if (!m_pstate->pdevdevice) {
    OSLOG(OS_LOG_INFO, "ResourceLock: m_pdevdevice is null, we're allowing the lock, but check this out!!!");
    return DEV_STS_SUCCESS;
  }
  return m_pstate->pdevdevice->ResourceLock();
}

void CDevImpl::ResourceUnlock() {
  OSLOGDBG(OS_LOG_INFO, "ResourceUnlock...");
  if (m_pstate->pdevdevice) m_pstate->pdevdevice->ResourceUnlock();
}

// The flag is inverted on its way to the link: remaining locked means that locking is not allowed.
void CDevImpl::ResourceRemainLocked(bool a_blRemain) {
  if (m_pstate->pdevdevice) m_pstate->pdevdevice->SetAllowResourceLock(!a_blRemain);
}

void CDevImpl::SessionBounce() {
  if (m_pstate->pdevdevice) m_pstate->pdevdevice->SessionBounce();
}

EDEVSTS CDevImpl::ResourceBegin(bool a_blDisconnectWontUnlock) {
  DevImplState* state = m_pstate;
  CDevDevice* link = state->pdevdevice;
  if (!link) return DEV_STS_FAIL;
  EDEVSTS edevsts = link->ResourceBegin(a_blDisconnectWontUnlock);
  if (edevsts != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResourceBegin(devman) failed...%d", (int)edevsts);
    return edevsts;
  }
  CDevZibro* zibro = state->pdevzibro;
  const EDBID_FIRMWARE halves = link->GetFirmware();
  const bool flatbed = FlatbedComponentUsed(halves, state->pdatabase);
  const bool adf = halves == DB_FIRMWARE_ADF || halves == DEV_FIRMWARE_BOTH;
  if (!flatbed && !adf) {
    OSLOG(OS_LOG_PROGRAM, "unrecognized value...%d", (int)halves);
    return DEV_STS_FAIL;
  }
  // Without the component the span covers the link alone, and both of these steps are skipped.
  if (flatbed && zibro && (edevsts = (EDEVSTS)zibro->ResourceBegin(DB_FIRMWARE_FLATBED)) != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResourceBegin(zibro,flatbed) failed...%d", (int)edevsts);
    link->ResourceEnd();
    return edevsts;
  }
  if (adf && zibro && (edevsts = (EDEVSTS)zibro->ResourceBegin(DB_FIRMWARE_ADF)) != DEV_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "ResourceBegin(zibro,adf) failed...%d", (int)edevsts);
    // Undone in reverse order, and the flatbed only if this call opened it.
    if (flatbed) zibro->ResourceEnd(DB_FIRMWARE_FLATBED);
    link->ResourceEnd();
    return edevsts;
  }
  // Comes last, so a half that fails leaves the link's lock setting as it was.
  ResourceRemainLocked(true);
  return DEV_STS_SUCCESS;
}

void CDevImpl::ResourceEnd() {
  DevImplState* state = m_pstate;
  // Lifted before the link ends its span, so the link already allows locking again by then.
  ResourceRemainLocked(false);
  CDevDevice* link = state->pdevdevice;
  if (!link) return;
  link->ResourceEnd();
  CDevZibro* zibro = state->pdevzibro;
  const EDBID_FIRMWARE halves = link->GetFirmware();
  if (halves != DB_FIRMWARE_ADF && halves != DB_FIRMWARE_FLATBED && halves != DEV_FIRMWARE_BOTH) {
    OSLOG(OS_LOG_ERROR, "unrecognized value...%d", (int)halves);
    return;
  }
  if (!zibro) return;
  // The same test as in ResourceBegin, so the flatbed half is closed only where it takes part.
  // Each half's scan ends before its resource.
  if (FlatbedComponentUsed(halves, state->pdatabase)) {
    zibro->ScanEnd(DB_FIRMWARE_FLATBED, false);
    zibro->ResourceEnd(DB_FIRMWARE_FLATBED);
  }
  if (halves != DB_FIRMWARE_FLATBED) {
    zibro->ScanEnd(DB_FIRMWARE_ADF, false);
    zibro->ResourceEnd(DB_FIRMWARE_ADF);
  }
}

void CDevImpl::NotifyDeviceStatusDeviceOnline(bool a_blOnline) {
  const EDBID_FIRMWARE halves = m_pstate->pdevdevice ? m_pstate->pdevdevice->GetFirmware() : DB_FIRMWARE_NONE;
  NotifyDeviceStatusDeviceOnline(halves, a_blOnline);
}

void CDevImpl::NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline) {
  CDevDevice* link = m_pstate->pdevdevice;
  if (!link) return;
  if (a_edbidfirmware == DB_FIRMWARE_ADF || a_edbidfirmware == DB_FIRMWARE_FLATBED) {
    link->NotifyDeviceStatusDeviceOnline(a_edbidfirmware, a_blOnline);
  } else if (a_edbidfirmware == DEV_FIRMWARE_BOTH) {
    // With both halves the flatbed is told first, and only if it is configured; the feeder is told
    // in either case.
    if (m_pstate->pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER))
      link->NotifyDeviceStatusDeviceOnline(DB_FIRMWARE_FLATBED, a_blOnline);
    link->NotifyDeviceStatusDeviceOnline(DB_FIRMWARE_ADF, a_blOnline);
  } else {
    OSLOG(OS_LOG_INFO, "Skip powersuspend");
  }
}
