// The session begin: the device resource locked for this driver (with the
// retries the configuration allows), the device-manager session of each
// loaded half, the image-processing sessions, and then the complete open.
// A driver instance that loaded no firmware only registers its device with
// the shared PnP list.
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosresource.h"
#include "os/os_costhread.h"
#include "os/os_cosusb.h"
#include "os/os_cosxml.h"

namespace {

const char kFlatbedKey[] = "modeldirectoryflatbed";
// The driver's own section and the tag holding the number of extra
// resource-lock attempts of a session begin.
const unsigned int kDriverSection = 1001;
const unsigned int kTagForceOpenTimeout = 1003;
const int kOpenThreadWaitMs = 1000;
const unsigned long kDeviceElementSize = 2048;
const unsigned long kDeviceValueSize = 256;
// IsResourceAvailable: free, or not in the PnP list at all.
const EOSSTS kResourceFree = (EOSSTS)0;
const EOSSTS kResourceNotListed = (EOSSTS)257;

int ForceOpenTimeout() {
  const char* text = g_poscfg ? g_poscfg->Get(kDriverSection, kTagForceOpenTimeout) : nullptr;
  if (!text || !text[0]) return 0;
  const long value = strtol(text, nullptr, 0);
  return value > 0 && value < 0x7fffffff ? (int)value : 0;
}

const char* ConfigOr(CDatabase* a_pdatabase, const char* a_szKey, const char* a_szDefault) {
  const char* value = a_pdatabase->ConfigGetString(a_szKey, DB_CONFIG_TARGET_SCANNER);
  return value && a_pdatabase->ConfigExists(a_szKey, DB_CONFIG_TARGET_SCANNER) ? value : a_szDefault;
}

// The device-configuration resource's file in the home folder: "device"
// or "devicewia" with the platform's library suffix; false when neither
// exists.
bool DeviceConfigFile(char* a_szPath, unsigned long a_u32Size) {
  const char* home = g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_HOMEDIRECTORY) : nullptr;
  for (const char* name : {"device", "devicewia"}) {
    COsFile::PathSet(a_szPath, a_u32Size, home ? home : "");
    COsFile::PathAppend(a_szPath, a_u32Size, name);
    COsFile::PathAppendDll(a_szPath, a_u32Size);
    if (COsFile::Exists(a_szPath)) return true;
  }
  return false;
}

// Whether a device entry of the resource keeps this device out of the PnP
// list: an entry of its friendly name whose minimum serial number is
// above the device's.
bool BelowMinimumSerialNumber(const char* a_szText, CDatabase* a_pdatabase) {
  const char* friendly = ConfigOr(a_pdatabase, "devicefriendlyname", "(unknown)");
  const bool haveSerial = a_pdatabase->ConfigExists("serialnumber", DB_CONFIG_TARGET_SCANNER);
  const char* serial = ConfigOr(a_pdatabase, "serialnumber", "");
  char list[kDeviceElementSize];
  const char* cursor = a_szText;
  if (COsXml::GetContent(a_szText, "<devdevicelist>", "</devdevicelist>", nullptr, 0, false))
    cursor = strstr(a_szText, "<devdevicelist>");
  while ((cursor = strstr(cursor, "<device>")) != nullptr) {
    cursor += strlen("<device>");
    const char* end = strstr(cursor, "</device>");
    if (!end) break;
    const size_t length = (size_t)(end - cursor) < sizeof list ? (size_t)(end - cursor) : sizeof list - 1;
    memcpy(list, cursor, length);
    list[length] = 0;
    cursor = end;
    char name[kDeviceValueSize] = "", minimum[kDeviceValueSize] = "";
    COsXml::GetContent(list, "<devicefriendlyname>", "</devicefriendlyname>", name, sizeof name, true);
    if (strcmp(name, friendly) != 0) continue;
    COsXml::GetContent(list, "<minimumserialnumber>", "</minimumserialnumber>", minimum, sizeof minimum, true);
    if (!minimum[0] || !haveSerial || atoi(serial) >= atoi(minimum)) continue;
    OSLOG(OS_LOG_ERROR, "usbpnp>>> scanner doesn't meet the minimum serial number value...<%s> < <%s>", serial,
          minimum);
    return true;
  }
  return false;
}

}  // namespace

EDEVSTS CDevImpl::SessionBegin(DevMessageProc a_pfnMessageProc, bool a_blFlag, COsThread* a_posthread) {
  DevImplState* state = m_pstate;
  if (RefuseWhileThreadInside("SessionBegin")) return DEV_STS_FAIL;
  state->pfnMessageProc = a_pfnMessageProc;
  CDevDevice* link = state->pdevdevice;
  if (!link || link->GetFirmware() == DB_FIRMWARE_NONE) return PnpRegisterWithoutFirmware();
  // An earlier open still waiting for its completion is over: what it
  // holds goes now, so that no road that left it out keeps it for a later
  // session to release.
  GiveUpPendingOpen();

  if (!a_blFlag && COsCfg::IsWia()) {
    if (!state->posthreadOpenDevice) state->posthreadOpenDevice = OsMemNew(COsThread);
    if (!state->posthreadOpenDevice) return DEV_STS_FAIL;
    if (state->posthreadOpenDevice->Start("OpenDevice", OpenDeviceProc, this) == OS_STS_SUCCESS)
      return DEV_STS_NOTCOMPLETE;
    OSLOG(OS_LOG_ERROR, "Start failed...");
    return DEV_STS_FAIL;
  }
  if (a_posthread && COsCfg::IsWia() && COsUsb::IsVsScannerServiceAvailable(true, nullptr)) {
    while (COsUsb::IsInstallerRunning(3, nullptr)) {
      if (a_posthread->WaitForEvent(kOpenThreadWaitMs) != OS_STS_TIMEOUT ||
          a_posthread->GetCommand() != OS_THREADCMD_NONE)
        return DEV_STS_CANCEL;
    }
  }

  link->SetAllowResourceLock(true);
  EDEVSTS edevsts = LockForSessionBegin(a_posthread);
  if (edevsts != DEV_STS_SUCCESS) return edevsts;

  EDEVSTS adf = DEV_STS_SUCCESS;
  if (BeginDeviceSessions(a_pfnMessageProc, &edevsts, &adf)) return edevsts;

  edevsts = (EDEVSTS)ZibroSessionBegin();
  if (edevsts != DEV_STS_SUCCESS) return EndRefusedBegin(edevsts);
  if (GetDeviceStatus() == DEV_DEVICESTATUS_NOTONLINE) {
    OSLOG(OS_LOG_INFO, "We went offline during the startup...");
    // A feeder whose session was refused is no open session, offline or
    // not: its failure is the answer.  Otherwise the open completes once
    // the halves are online.
    if (adf == DEV_STS_NOTCOMPLETE || adf == DEV_STS_SUCCESS) {
      AwaitCompletion();
      return DEV_STS_SUCCESS;
    }
    return EndRefusedBegin(adf);
  }
  if (adf != DEV_STS_SUCCESS) return EndRefusedBegin(adf);
  // A callback the session needs that the device refused refuses the
  // begin, as a refusal at any earlier step does.
  edevsts = CompleteOpen(false);
  if (edevsts != DEV_STS_SUCCESS) return EndRefusedBegin(edevsts);
  return DEV_STS_SUCCESS;
}

// A begin the device refused lets the lock taken for it go: the device
// interface stays open for the host's retry, and the lock must not keep
// the device from its other users meanwhile.  The device's inquiry it
// read goes too, unmerged: the retry reads it again, and the model
// configuration takes each half's inquiry once.  An open the library
// completes later keeps both until then, or until the host ends it.
EDEVSTS CDevImpl::EndRefusedBegin(EDEVSTS a_edevsts) {
  if (a_edevsts == DEV_STS_NOTCOMPLETE) {
    AwaitCompletion();
    return a_edevsts;
  }
  if (m_pstate->pdatabase) m_pstate->pdatabase->ConfigReleaseSessionInquiry(DEV_FIRMWARE_BOTH);
  DropSessionLock();
  return a_edevsts;
}

// Locks the device resource through the facade, again at once while the
// device is busy and retries remain; on the open thread it keeps trying,
// a second apart, until told to stop.
EDEVSTS CDevImpl::LockForSessionBegin(COsThread* a_posthread) {
  int retries = ForceOpenTimeout();
  for (;;) {
    const EDEVSTS edevsts = m_pstate->pdev ? m_pstate->pdev->ResourceLock() : ResourceLock();
    if (edevsts == DEV_STS_SUCCESS) {
      ResourceRemainLocked(true);
      return DEV_STS_SUCCESS;
    }
    if (edevsts != DEV_STS_BUSY) {
      OSLOG(OS_LOG_INFO, "ResourceLock failed (probably no device)...%d", (int)edevsts);
      return DEV_STS_FAIL;
    }
    if (a_posthread) {
      a_posthread->WaitForEvent(kOpenThreadWaitMs);
      if (a_posthread->GetCommand() != OS_THREADCMD_NONE) return DEV_STS_CANCEL;
      if (retries > 0) retries--;
      continue;
    }
    if (retries == 0) {
      OSLOG(OS_LOG_INFO, "ResourceLock failed (busy)...");
      return DEV_STS_BUSY;
    }
    retries--;
  }
}

bool CDevImpl::BeginDeviceSessions(DevMessageProc a_pfnMessageProc, EDEVSTS* a_pedevstsReturn, EDEVSTS* a_pedevstsAdf) {
  CDevDevice* link = m_pstate->pdevdevice;
  const EDBID_FIRMWARE halves = link->GetFirmware();
  if (halves == DB_FIRMWARE_ADF || halves == DB_FIRMWARE_FLATBED) {
    const EDEVSTS edevsts = link->SessionBegin(a_pfnMessageProc, halves, CompleteOpenCallback, this);
    if (edevsts == DEV_STS_SUCCESS) return false;
    OSLOG(OS_LOG_ERROR, "Failed to begin session %d...", (int)edevsts);
    *a_pedevstsReturn = EndRefusedBegin(edevsts);
    return true;
  }
  if (halves == DEV_FIRMWARE_BOTH) return BeginBothHalves(a_pfnMessageProc, a_pedevstsReturn, a_pedevstsAdf);
  OSLOG(OS_LOG_PROGRAM, "You've done one impossible thing today...");
  ResourceRemainLocked(false);
  *a_pedevstsReturn = DEV_STS_FAIL;
  return true;
}

// The flatbed first: one that is in use or refuses its session is dropped
// and the feeder goes on alone.
bool CDevImpl::BeginBothHalves(DevMessageProc a_pfnMessageProc, EDEVSTS* a_pedevstsReturn, EDEVSTS* a_pedevstsAdf) {
  DevImplState* state = m_pstate;
  CDevDevice* link = state->pdevdevice;
  CDatabase* database = state->pdatabase;
  if (database->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER)) {
    bool drop = !FlatbedIsFree();
    if (!drop)
      drop = link->SessionBegin(a_pfnMessageProc, DB_FIRMWARE_FLATBED, CompleteOpenCallback, this) == DEV_STS_FAIL;
    if (drop) {
      OSLOG(OS_LOG_INFO, "SessionBegin failed for the flatbed...%d", (int)DEV_STS_FAIL);
      DropFlatbed();
    }
  }
  state->blFlatbedSessionBegun = true;
  const EDEVSTS adf = link->SessionBegin(a_pfnMessageProc, DB_FIRMWARE_ADF, CompleteOpenCallback, this);
  if (adf == DEV_STS_FAIL) {
    OSLOG(OS_LOG_ERROR, "SessionBegin failed for the adf...%d", (int)adf);
    *a_pedevstsReturn = EndRefusedBegin(DEV_STS_FAIL);
    return true;
  }
  *a_pedevstsAdf = adf;
  if (adf != DEV_STS_SUCCESS && database->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER) &&
      GetDeviceStatus() == DEV_DEVICESTATUS_NOTONLINE) {
    OSLOG(OS_LOG_INFO, "Flatbed was removed while we were opening the adf...");
    DropFlatbed();
    if (COsCfg::IsWia()) {
      SessionBounce();
      AwaitCompletion();
      *a_pedevstsReturn = DEV_STS_SUCCESS;
      return true;
    }
  }
  return false;
}

// Only under WIA may another feeder's driver hold the flatbed.
bool CDevImpl::FlatbedIsFree() {
  CDatabase* database = m_pstate->pdatabase;
  if (!COsCfg::IsWia() || !database->ConfigExists("devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER)) return true;
  COsUsb* query = OsMemNew(COsUsb, nullptr, nullptr, nullptr, nullptr, true, OS_USBMONITORMODE_NONE, nullptr, nullptr,
                           nullptr, nullptr, false, nullptr, 0, false);
  if (!query) return true;
  const EOSSTS answer =
      query->IsResourceAvailable(database->ConfigGetString("devicefilenameflatbed", DB_CONFIG_TARGET_SCANNER));
  OsMemDelete(query);
  if (answer == kResourceFree || answer == kResourceNotListed) return true;
  OSLOG(OS_LOG_INFO, "Flatbed is in use by another ADF...");
  return false;
}

void CDevImpl::DropFlatbed() {
  DevImplState* state = m_pstate;
  state->pdevdevice->Unload(DB_FIRMWARE_FLATBED, state->pdevdata);
  if (state->pdevzibro) state->pdevzibro->Unload(DB_FIRMWARE_FLATBED);
  state->pdatabase->ConfigDelete(kFlatbedKey, DB_CONFIG_TARGET_SCANNER);
}

EOSSTS CDevImpl::ZibroSessionBegin() {
  DevImplState* state = m_pstate;
  CDevZibro* zibro = state->pdevzibro;
  const EDBID_FIRMWARE halves = state->pdevdevice ? state->pdevdevice->GetFirmware() : DB_FIRMWARE_NONE;
  if (!zibro || (halves != DB_FIRMWARE_ADF && halves != DB_FIRMWARE_FLATBED && halves != DEV_FIRMWARE_BOTH)) {
    OSLOG(OS_LOG_INFO, "Skip sessionbegin for zibro");
    return OS_STS_SUCCESS;
  }
  const EDBID_FIRMWARE first = halves == DEV_FIRMWARE_BOTH ? DB_FIRMWARE_ADF : halves;
  const EOSSTS eossts = zibro->SessionBegin(first);
  if (eossts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to begin session %d...", (int)eossts);
    return eossts;
  }
  if (halves != DEV_FIRMWARE_BOTH || !state->pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER))
    return OS_STS_SUCCESS;
  const EOSSTS flatbed = zibro->SessionBegin(DB_FIRMWARE_FLATBED);
  if (flatbed != OS_STS_SUCCESS) {
    // Scanning goes on from the feeder.
    OSLOG(OS_LOG_INFO, "Failed to begin session %d...", (int)flatbed);
    zibro->Unload(DB_FIRMWARE_FLATBED);
    state->pdevdevice->Unload(DB_FIRMWARE_FLATBED, state->pdevdata);
  }
  return OS_STS_SUCCESS;
}

void* CDevImpl::OpenDeviceProc(void* a_pvArg) {
  COsThread* thread = static_cast<COsThread*>(a_pvArg);
  if (!thread) {
    OSLOG(OS_LOG_PROGRAM, "a_pvArg is NULL...");
    return nullptr;
  }
  CDevImpl* body = static_cast<CDevImpl*>(thread->GetArg());
  if (body) body->SessionBegin(body->m_pstate->pfnMessageProc, true, thread);
  thread->Exit();
  return nullptr;
}

// A flatbed driven by another driver instance: its device goes into the
// shared PnP list, unless the device configuration wants a newer one.
EDEVSTS CDevImpl::PnpRegisterWithoutFirmware() {
  DevImplState* state = m_pstate;
  CDatabase* database = state->pdatabase;
  OSLOG(OS_LOG_INFO, "Skip sessionbegin for flatbed (registering with pnp.list)...");
  COsResource* resource = OsMemNew(COsResource);
  if (!resource) return DEV_STS_LOWMEMORY;
  char path[OS_PATH_SIZE];
  if (!DeviceConfigFile(path, sizeof path)) {
    OSLOG(OS_LOG_INFO, "Can't find device.dll file, continuing anyways without registering in pnp.list...");
    OsMemDelete(resource);
    return DEV_STS_SUCCESS;
  }
  if (resource->Open(path, "DEVICECONFIG", 0) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Can't find device.dll file, continuing anyways without registering in pnp.list...");
    OsMemDelete(resource);
    return DEV_STS_SUCCESS;
  }
  const unsigned long size = resource->GetSize();
  char* text = static_cast<char*>(OsMemAlloc(size + 1));
  if (text) {
    if (resource->GetPointer() && size) memcpy(text, resource->GetPointer(), size);
    text[size] = 0;
    const bool refused = BelowMinimumSerialNumber(text, database);
    OsMemFree(text);
    if (refused) {
      OsMemDelete(resource);
      return DEV_STS_SUCCESS;
    }
  }
  OsMemDelete(state->posusbPnp);
  state->posusbPnp = OsMemNew(COsUsb, resource, ConfigOr(database, "devicefilename", "(unknown)"),
                              ConfigOr(database, "devicefriendlyname", "(unknown)"),
                              ConfigOr(database, "serialnumber", "0000000000000000"), false, OS_USBMONITORMODE_NONE,
                              nullptr, nullptr, nullptr, nullptr, false, nullptr, 0, false);
  OsMemDelete(resource);
  return state->posusbPnp ? DEV_STS_SUCCESS : DEV_STS_LOWMEMORY;
}
