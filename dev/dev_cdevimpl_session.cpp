// The interface and the session.  The interface open makes the links to the
// device-manager library and the image-processing component of each half,
// the objects a session needs (threads, the event object, the report
// inquiry, the image queues, the device data) and the named event the host
// waits on; the close unloads the libraries again.
#include "dev/dev_cdevimpl.h"

#include <utility>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "dev/dev_cimgqueue.h"
#include "drv/drv_cdriver.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxmltask.h"

namespace {

const int kOutputSlots = 96;
const int kImageEndSlots = 96;
const int kImageEndWorkSlots = 96;
const int kUserInputSlots = 8;
const unsigned long kOpenThreadStopMs = 70000;
const char kFlatbedKey[] = "modeldirectoryflatbed";

// Whether the model's device library is installed in the model folder the
// configuration names (WIA and STI callers load nothing when it is).
bool ModelLibraryExists(CDatabase* a_pdatabase) {
  const char* name = a_pdatabase->GetCurrentStringFromId(DB_ID_DEVICEDLL);
  if (!name || !name[0] || !g_poscfg) return false;
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY));
  COsFile::PathAppend(path, sizeof path, g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY));
  COsFile::PathAppend(path, sizeof path, "lib");
  COsFile::PathAppend(path, sizeof path, name);
  return COsFile::SharedLibraryExists(path);
}

template <class T, class... A>
void CreateOnce(T*& a_pfield, const char* a_szFile, int a_iLine, const char* a_szName, A&&... a_args) {
  if (!a_pfield) a_pfield = OsNewObject<T>(a_szFile, a_iLine, a_szName, std::forward<A>(a_args)...);
}
#define DEV_CREATE_ONCE(field, T, ...) CreateOnce<T>(field, __FILE__, __LINE__, #T, ##__VA_ARGS__)

// The assistant of the driver takes the output queue's offers; a facade
// built without a driver has none.
CDrvAssistant* DriverAssistant(CDriver* a_pdriver) { return a_pdriver ? a_pdriver->GetDrvAssistant() : nullptr; }

}  // namespace

EDEVSTS CDevImpl::InterfaceOpen(EDEVDRIVER a_edevdriver, CDev* a_pdev) {
  DevImplState* state = m_pstate;
  state->edevdriver = a_edevdriver;
  state->u32FirmwareMode = DB_FIRMWARE_ADF;
  state->edbidfirmwareAttributes = DB_FIRMWARE_NONE;

  if (!state->pdevdevice) state->pdevdevice = OsMemNew(CDevDevice, state->pdatabase, a_pdev);
  if (!state->pdevdevice) return DEV_STS_FAIL;
  if (!state->pdevzibro) state->pdevzibro = OsMemNew(CDevZibro, state->pdatabase);
  if (!state->pdevzibro) return DEV_STS_FAIL;
  state->pdbmakexml = state->pdatabase->GetDbMakeXml();

  const EDEVWIAMODE edevwiamode = ChooseHalves(a_edevdriver);
  state->pdevdevice->WIAMode(edevwiamode);
  if (state->u32FirmwareMode == DB_FIRMWARE_NONE) {
    OSLOGDBG(OS_LOG_INFO, "Skip loading firmware");
    return DEV_STS_SUCCESS;
  }

  CreateSessionObjects(a_pdev);

  EDEVSTS edevsts = DEV_STS_SUCCESS;
  switch (state->u32FirmwareMode) {
    case DB_FIRMWARE_ADF:
    case DB_FIRMWARE_FLATBED:
      edevsts = DevDeviceOpenHalf((EDBID_FIRMWARE)state->u32FirmwareMode, false, "Failed to load library %d...",
                               "Failed to open interface %d...");
      if (edevsts != DEV_STS_SUCCESS) return edevsts;
      break;
    case DEV_FIRMWARE_BOTH:
      edevsts =
          DevDeviceOpenHalf(DB_FIRMWARE_ADF, false, "Failed to load library %d...", "Failed to open interface %d...");
      if (edevsts != DEV_STS_SUCCESS) return edevsts;
      if (state->pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER) &&
          DevDeviceOpenHalf(DB_FIRMWARE_FLATBED, true, "***Running without flatbed: failed to load library %d...",
                         "***Running without flatbed: failed to open interface %d...") != DEV_STS_SUCCESS)
        state->pdatabase->ConfigDelete(kFlatbedKey, DB_CONFIG_TARGET_SCANNER);
      break;
    default:
      OSLOGDBG(OS_LOG_INFO, "Skip loading firmware");
      return DEV_STS_SUCCESS;
  }

  edevsts = (EDEVSTS)ZibroInterfaceOpen();
  if (edevsts != DEV_STS_SUCCESS) return edevsts;
  return OpenDriverEvent();
}

// Which halves this open serves (the firmware mode) and the library mode.
EDEVWIAMODE CDevImpl::ChooseHalves(EDEVDRIVER a_edevdriver) {
  DevImplState* state = m_pstate;
  if (a_edevdriver != DEV_DRIVER_WIA && a_edevdriver != DEV_DRIVER_STI) {
    state->u32FirmwareMode = DEV_FIRMWARE_BOTH;
    return DEV_WIAMODE_NONE;
  }
  const bool flatbed = state->pdatabase->GetDefaultLongFromId(DB_ID_FIRMWARE) == DB_FIRMWARE_FLATBED;
  state->u32FirmwareMode = flatbed ? DB_FIRMWARE_FLATBED : DB_FIRMWARE_ADF;
  if (ModelLibraryExists(state->pdatabase)) {
    state->u32FirmwareMode = flatbed ? DB_FIRMWARE_NONE : DEV_FIRMWARE_BOTH;
    return flatbed ? DEV_WIAMODE_NONE : DEV_WIAMODE_ADFANDFLATBED;
  }
  if (!flatbed) return DEV_WIAMODE_ADF;
  state->pdatabase->ConfigSetString(kFlatbedKey,
                                    g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORY) : "",
                                    DB_CONFIG_TARGET_SCANNER);
  return DEV_WIAMODE_FLATBED;
}

// The objects a session works with.  One that cannot be made stays absent
// and the open goes on; one left from an earlier open is kept.
void CDevImpl::CreateSessionObjects(CDev* a_pdev) {
  DevImplState* state = m_pstate;
  DEV_CREATE_ONCE(state->posthreadDiagnostic, COsThread);
  DEV_CREATE_ONCE(state->posthreadCalibrate, COsThread);
  DEV_CREATE_ONCE(state->possyncEvent, COsSync);
  DEV_CREATE_ONCE(state->posxmltaskReportInquiry, COsXmlTask, nullptr, DEV_REPORT_INQUIRY_SIZE);
  DEV_CREATE_ONCE(state->pimgqueueOutput, CImgQueue, kOutputSlots, DriverAssistant(state->pdriver));
  DEV_CREATE_ONCE(state->pimgqueueImageEnd, CImgQueue, kImageEndSlots, nullptr);
  DEV_CREATE_ONCE(state->pimgqueueImageEndScanThread, CImgQueue, kImageEndWorkSlots, nullptr);
  DEV_CREATE_ONCE(state->pimgqueueDeviceManagerScanThread, CImgQueue, kUserInputSlots, nullptr);
  if (!state->pdevdata) {
    state->pdevdata = OsMemNew(CDevData, state->pdatabase, a_pdev);
    state->blDevDataHandedIn = false;
    if (state->ppdevdata) *state->ppdevdata = state->pdevdata;
  }
}

// The image-processing part of the open, for the halves whose device
// library was loaded.
EOSSTS CDevImpl::ZibroInterfaceOpen() {
  DevImplState* state = m_pstate;
  CDevZibro* zibro = state->pdevzibro;
  CDevDevice* link = state->pdevdevice;
  zibro->CheckForZibroInterfaceOpen();
  const EDBID_FIRMWARE halves = link->GetFirmware();
  if (halves == DB_FIRMWARE_ADF || halves == DB_FIRMWARE_FLATBED) return OpenZibroHalf(halves, halves);
  if (halves != DEV_FIRMWARE_BOTH) {
    OSLOGDBG(OS_LOG_INFO, "Skip loading zibro");
    return OS_STS_SUCCESS;
  }
  const EOSSTS eossts = OpenZibroHalf(DB_FIRMWARE_ADF, DEV_FIRMWARE_BOTH);
  if (eossts != OS_STS_SUCCESS || !state->pdatabase->ConfigExists(kFlatbedKey, DB_CONFIG_TARGET_SCANNER)) return eossts;
  // Scanning goes on without the flatbed's component.
  if (zibro->Load(DB_FIRMWARE_FLATBED) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "Failed to load library %d...", (int)DB_FIRMWARE_FLATBED);
    link->Unload(DB_FIRMWARE_FLATBED, state->pdevdata);
  } else if (zibro->InterfaceOpen(DB_FIRMWARE_FLATBED) != OS_STS_SUCCESS) {
    OSLOGDBG(OS_LOG_INFO, "Failed to open interface %d...", (int)DB_FIRMWARE_FLATBED);
    zibro->Unload(DB_FIRMWARE_FLATBED);
    link->Unload(DB_FIRMWARE_FLATBED, state->pdevdata);
  }
  return OS_STS_SUCCESS;
}

// Loads and opens one half's component; a failure unloads the device
// halves given and is returned.
EOSSTS CDevImpl::OpenZibroHalf(EDBID_FIRMWARE a_edbidfirmware, EDBID_FIRMWARE a_edbidfirmwareUnload) {
  DevImplState* state = m_pstate;
  EOSSTS eossts = state->pdevzibro->Load(a_edbidfirmware);
  if (eossts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to load library %d...", (int)a_edbidfirmware);
    state->pdevdevice->Unload(a_edbidfirmwareUnload, state->pdevdata);
    return eossts;
  }
  eossts = state->pdevzibro->InterfaceOpen(a_edbidfirmware);
  if (eossts != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to open interface %d...", (int)a_edbidfirmware);
    state->pdevzibro->Unload(a_edbidfirmware);
    state->pdevdevice->Unload(a_edbidfirmwareUnload, state->pdevdata);
  }
  return eossts;
}

// The event the host waits on, named after the time of the open.
EDEVSTS CDevImpl::OpenDriverEvent() {
  DevImplState* state = m_pstate;
  OsTimeRecord now;
  char digits[32] = "";
  COsTime::GetSystemTime(&now, nullptr);
  COsTime::GetStringTime(&now, digits, sizeof digits);
  COsString::SStrPrintf(state->szEventName, sizeof state->szEventName, "DriverEvent_%s", digits);
  if (state->possyncEvent) state->possyncEvent->SimpleEventClose();
  if (!state->possyncEvent || state->possyncEvent->SimpleEventOpen(state->szEventName, true) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "EventCreate failed...");
    return DEV_STS_FAIL;
  }
  return DEV_STS_SUCCESS;
}

// An open the device has not completed lets go of its lock while the
// device can still be told.  A scan still running ends first: its thread
// calls the device and the image-processing libraries, which go below.
void CDevImpl::InterfaceClose() {
  DevImplState* state = m_pstate;
  if (ScanIsScanning()) ScanEnd();
  GiveUpPendingOpen();
  if (state->pdevzibro) state->pdevzibro->Unload(DEV_FIRMWARE_BOTH);
  if (!state->pdevdevice) return;
  if (state->posthreadOpenDevice) state->posthreadOpenDevice->Stop(false, kOpenThreadStopMs);
  // So do the calibration, diagnostic and log package threads, before the
  // library they call goes: one held inside it is left behind.
  StopMaintenanceThreads();
  // A thread still inside the device library returns into it: it stays
  // loaded, until the link kept for the thread goes once it has ended.
  const bool inside = WorkerLeftInside();
  if (inside) OSLOG(OS_LOG_ERROR, "InterfaceClose: a thread is still inside the device library, it stays loaded...");
  state->pdevdevice->Unload(DEV_FIRMWARE_BOTH, state->pdevdata, inside);
}
