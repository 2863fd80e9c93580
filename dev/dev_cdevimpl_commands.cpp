// The smaller commands exchanged with the device: pass-throughs of the sort
// manager and the application, operator-panel buttons, sorting and
// consumables, meters, callbacks, firmware download, version information,
// the clearing of meters, and the user-input and image-queue entry points.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdatalog.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cimgqueue.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"

namespace {

// Carries small requests from the session to the device object kept in the shared state, answering
// DEV_STS_FAIL where that object is absent. The sorting and consumable calls also need the online
// status, which this helper tests; the button and download calls take the firmware half from the
// database instead of the caller. Clearing the meters touches just the database, and the version
// log is built through the device data object and optionally written to disk. User input and image
// entries go onto queues, after which the scan thread or the driver is signalled.
bool Online(CDevImpl* a_pbody) { return a_pbody->GetDeviceStatus() == DEV_DEVICESTATUS_ONLINE; }

}  // namespace

// The single condition is that a device object exists. The status is not consulted, so the request
// reaches the device object even when GetDeviceStatus is not online.
EDEVSTS CDevImpl::Sortappconfig(const char* a_szText) {
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->Sortappconfig(a_szText) : DEV_STS_FAIL;
}

EDEVSTS CDevImpl::Appinput(const char* a_szText) {
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->Appinput(a_szText) : DEV_STS_FAIL;
}

// The link is tested before the arguments are evaluated, so without a device the database is not
// asked for its firmware.
EDEVSTS CDevImpl::SetOcpButtons(const char* a_szText) {
  CDevDevice* link = m_pstate->pdevdevice;
  return link ? link->SetOcpButtons(m_pstate->pdatabase->GetFirmware(), a_szText) : DEV_STS_FAIL;
}

EDEVSTS CDevImpl::GetCartridgeDetected() {
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->GetCartridgeDetected() : DEV_STS_FAIL;
}

// The order of the two tests matters: the short circuit keeps GetDeviceStatus from being called
// when there is no device object. The consumable calls below follow the same rule.
EDEVSTS CDevImpl::SetSortingFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml) {
  if (!m_pstate->pdevdevice || !Online(this)) return DEV_STS_FAIL;
  return m_pstate->pdevdevice->SetSortingFeature(a_edbsorterfeature, a_szXml);
}

EDEVSTS CDevImpl::SetConsumableMeter(const char* a_szXml) {
  if (!m_pstate->pdevdevice || !Online(this)) return DEV_STS_FAIL;
  return m_pstate->pdevdevice->SetConsumableMeter(a_szXml);
}

EDEVSTS CDevImpl::ResetConsumableMeter(const char* a_szXml) {
  if (!m_pstate->pdevdevice || !Online(this)) return DEV_STS_FAIL;
  return m_pstate->pdevdevice->ResetConsumableMeter(a_szXml);
}

// On the early failure a_pszText is not written, so a caller must look at the status before it
// reads the text.
EDEVSTS CDevImpl::GetConsumableMeters(char** a_pszText) {
  if (!m_pstate->pdevdevice || !Online(this)) return DEV_STS_FAIL;
  return m_pstate->pdevdevice->GetConsumableMeters(a_pszText);
}

// The device's own answer: a meter that could not be read or written is
// not reported as done.
EDEVSTS CDevImpl::SendMeterCommand(EDBID_FIRMWARE a_edbidfirmware, EDEVCMDTYPE a_edevcmdtype, EDBID a_edbid,
                                   const char* a_szDeviceType) {
  CDevDevice* link = m_pstate->pdevdevice;
  return link ? link->SendMeterCommand(a_edbidfirmware, a_edevcmdtype, a_edbid, a_szDeviceType) : DEV_STS_FAIL;
}

EDEVSTS CDevImpl::GetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid) {
  return m_pstate->pdevdevice ? m_pstate->pdevdevice->GetConfig(a_edbidfirmware, a_edbid) : DEV_STS_FAIL;
}

// RegisterSessionCallbacks calls this for each half in use, with the CDevImpl as a_pvArg, and
// abandons the open on any result but success. The DEV_STS_FAIL for a missing device therefore
// stops the open too.
EDEVSTS CDevImpl::RegisterCallback(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName, EOSSTS (*a_pfnCallback)(void*),
                                   void* a_pvArg) {
  CDevDevice* link = m_pstate->pdevdevice;
  return link ? link->RegisterCallback(a_edbidfirmware, a_szName, a_pfnCallback, a_pvArg) : DEV_STS_FAIL;
}

EDEVSTS CDevImpl::DownloadBegin(const char* a_szFile, unsigned int a_u32Size) {
  CDevDevice* link = m_pstate->pdevdevice;
  return link ? link->DownloadBegin(m_pstate->pdatabase->GetFirmware(), a_szFile, a_u32Size) : DEV_STS_FAIL;
}

EDEVSTS CDevImpl::DownloadRun() {
  CDevDevice* link = m_pstate->pdevdevice;
  // Leaving before the first message means that no progress dialog is raised without a result
  // message to follow it.
  if (!link) return DEV_STS_FAIL;
  MessageProc(DEV_DLG_FIRMWAREDOWNLOAD, DEV_MSG_DOWNLOADINGFIRMWARE, nullptr, 0, DEV_BUTTONS_NONE);
  const EDEVSTS edevsts = link->DownloadRun(m_pstate->pdatabase->GetFirmware());
  // The host sees just success or failure, so any status other than DEV_STS_SUCCESS shows as
  // failure; the caller still gets the exact status.
  MessageProc(DEV_DLG_FIRMWAREDOWNLOAD, edevsts == DEV_STS_SUCCESS ? DEV_MSG_SUCCESS : DEV_MSG_FAILURE, nullptr, 0,
              DEV_BUTTONS_NONE);
  return edevsts;
}

// DownloadRun does not call this, whatever its result; ending the download is a separate step left
// to the caller.
EDEVSTS CDevImpl::DownloadEnd() {
  CDevDevice* link = m_pstate->pdevdevice;
  return link ? link->DownloadEnd(m_pstate->pdatabase->GetFirmware()) : DEV_STS_FAIL;
}

// The record works both ways: its log type and firmware choose what is built, and its name, data
// and size are then used for the file. A failure can come before or after the log is created, so a
// failed call may leave a changed record.
EDEVSTS CDevImpl::GetVersionInfo(DeviceLog* a_pdevicelog, bool a_blWriteFile) {
  DevImplState* state = m_pstate;
  if (!a_pdevicelog) return DEV_STS_FAIL;
  EGLI_TYPE kind = GLI_TYPE_ABOUT;
  switch (a_pdevicelog->u32LogType) {
    // Types 6 and 7 share one kind, so GetLog can tell them apart just by the record it is also
    // given.
    case 6:
    case 7:
      kind = GLI_TYPE_INFO;
      break;
    case 11:
      kind = GLI_TYPE_GENERALXML;
      break;
    case 12:
      kind = GLI_TYPE_ABOUT;
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unknown log type <%d>...", (int)a_pdevicelog->u32LogType);
      return DEV_STS_FAIL;
  }
  // A missing data object and a failed GetLog end alike. The name and data are read after this
  // point, once GetLog has had the record.
  if (!state->pdevdata ||
      !state->pdevdata->GetLog(kind, a_pdevicelog, a_pdevicelog->edbidfirmware, state->pdatabase, state->pdev)) {
    OSLOG(OS_LOG_ERROR, "Unknown to create log type <%d>...", (int)a_pdevicelog->u32LogType);
    return DEV_STS_FAIL;
  }
  if (!a_blWriteFile) return DEV_STS_SUCCESS;
  // The record's name becomes a file of the log folder: one plain name.
  char name[DEV_LOG_TEXT_SIZE + 8];
  // The suffix needs four characters and a terminator, which the eight extra bytes cover. The
  // result is not used until the bare name has passed the check below.
  COsString::SStrPrintf(name, sizeof name, "%s.log", a_pdevicelog->szName);
  if (!OsFileIsSafeComponent(a_pdevicelog->szName)) {
    OSLOG(OS_LOG_ERROR, "Unsafe log name...<%s>", a_pdevicelog->szName);
    return DEV_STS_FAIL;
  }
  char path[OS_PATH_SIZE];
  COsFile::PathSet(path, sizeof path, g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "");
  COsFile::PathAppend(path, sizeof path, name);
  // The path is stored ahead of the write, so after a failed write the record still names the file
  // that was attempted.
  COsString::SStrNcpy(a_pdevicelog->szFileName, sizeof a_pdevicelog->szFileName, path,
                      sizeof a_pdevicelog->szFileName - 1);
  // Without data the length is forced to 0 whatever iDataSize holds: a null pData with a size of
  // 500 gives 0, so nothing is read beyond the empty literal passed in its place.
  const unsigned long length = a_pdevicelog->pData ? (unsigned long)a_pdevicelog->iDataSize : 0;
  if (COsFile::WriteFile(path, a_pdevicelog->pData ? a_pdevicelog->pData : "", false, true, 0, length) !=
      OS_STS_SUCCESS)
    return DEV_STS_FAIL;
  return DEV_STS_SUCCESS;
}

// Resets the database's current values without sending a meter command to the device, and reports
// success whatever the single writes do.
EDEVSTS CDevImpl::ClearMeters() {
  CDatabase* database = m_pstate->pdatabase;
  database->SetCurrentStringFromId(DB_ID_METERFIRSTSCAN, "");
  database->SetCurrentLongFromId(DB_ID_METERPAGECOUNT, 0, false);
  database->SetCurrentLongFromId(DB_ID_METERLAMPFRONT, 0, false);
  // These meters are optional: one the model does not support is skipped, while the three values
  // above are written without asking.
  for (EDBID edbid :
       {DB_ID_METERLAMPREAR, DB_ID_METERPOWER, DB_ID_METERTRANSPORT, DB_ID_METERREAREXIT, DB_ID_METERTRAY})
    if (database->IsIdSupported(edbid)) database->SetCurrentLongFromId(edbid, 0, false);
  return DEV_STS_SUCCESS;
}

EDEVSTS CDevImpl::UserInput(const char* a_szText) {
  CImgQueue* queue = m_pstate->pimgqueueDeviceManagerScanThread;
  if (!queue) return DEV_STS_FAIL;
  const EDEVSTS edevsts = queue->Push(DEV_STS_SUCCESS, a_szText, a_szText, 0, 0, 0, 0, false, false);
  if (edevsts != DEV_STS_SUCCESS) OSLOG(OS_LOG_ERROR, "Push failed...<%s>", a_szText ? a_szText : "");
  // The event is set even when the push was refused, so the scan thread wakes in both cases and
  // the caller learns of the refusal from the returned status.
  ScanThreadSetEvent();
  return edevsts;
}

EDEVSTS CDevImpl::ImageQueuePush(bool a_blFlag, EDEVSTS a_edevsts, const char* a_szText) {
  DevImplState* state = m_pstate;
  // True selects the output queue and false the image-end queue of the scan thread; the same flag
  // decides below who is signalled.
  CImgQueue* queue = a_blFlag ? state->pimgqueueOutput : state->pimgqueueImageEndScanThread;
  if (!queue) return DEV_STS_FAIL;
  // The image-end queue gets the text in both text arguments, as in UserInput; the output queue
  // gets it in the first alone.
  const EDEVSTS edevsts = queue->Push(a_edevsts, a_szText, a_blFlag ? nullptr : a_szText, 0, 0, 0, 0, false, false);
  // The assistant's callers go on whatever the result: a refusal is told here.
  if (edevsts != DEV_STS_SUCCESS)
    OSLOG(OS_LOG_ERROR, "ImageQueuePush: the %s queue took no entry of status %d...<%s>",
          a_blFlag ? "output" : "image-end", (int)a_edevsts, a_szText ? a_szText : "");
  if (!a_blFlag) ScanThreadSetEvent();
  // An image-end entry wakes the scan thread and raises the event. An output entry with
  // DEV_STS_USERINPUT raises just the event, and one with DEV_STS_SUCCESS does neither. A refused
  // push does not change this.
  if (!a_blFlag || a_edevsts == DEV_STS_USERINPUT) {
    if (state->pdev)
      state->pdev->SetDriverEvent(DEV_EVENT_IMAGEAVAILABLE, nullptr);
    else
      SetDriverEvent(DEV_EVENT_IMAGEAVAILABLE, nullptr);
  }
  return edevsts;
}
