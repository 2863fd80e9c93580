// Logs, the diagnostic log package and the scan history.  One log is read
// by its type from the device-manager library, the driver's own version
// report, the debug log files or the image-processing component; clearing
// logs, the package and the scanner reset answer as the facade does
// without a body.
#include <cstring>

#include "db/db_cdatabase.h"
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevdevice.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "dev/dev_cdevzibro.h"
#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"

// The data store's result passes through as it is (0 written, 14 no scan,
// 1 failure): its callers read it as those numbers.
EDEVSTS CDevImpl::UnpackScanHistory(const char* a_szFile, const char* a_szFolder, OsTimeRecord* a_posTimeRecord) {
  if (!m_pstate->pdevdata) {
    OSLOG(OS_LOG_ERROR, "ppod->m_pdevdata is null...");
    return DEV_STS_FAIL;
  }
  return (EDEVSTS)m_pstate->pdevdata->UnpackScanHistory(a_szFile, a_szFolder, a_posTimeRecord);
}
namespace {

// A record read again starts empty: no text and no further data files.
void ClearDeviceLog(DeviceLog* a_pdevicelog) {
  if (a_pdevicelog->pData && a_pdevicelog->iDataCapacity > 0)
    memset(a_pdevicelog->pData, 0, (size_t)a_pdevicelog->iDataCapacity);
  a_pdevicelog->iDataSize = 0;
  for (int& offset : a_pdevicelog->aiDataFileOffset) offset = -1;
}

}  // namespace

EDEVSTS CDevImpl::GetLog(DeviceLog* a_pdevicelog, bool a_blWriteFile) {
  if (!a_pdevicelog) return DEV_STS_FAIL;
  ClearDeviceLog(a_pdevicelog);
  if (GetDeviceStatus() != DEV_DEVICESTATUS_ONLINE) return DEV_STS_FAIL;
  CDatabase* database = m_pstate->pdatabase;
  CDbDatum* setting = database->Find(DB_ID_LOG);
  if (!setting) {
    OSLOG(OS_LOG_ERROR, "Unable to get hdbdatum of DB_ID_LOG...");
    return DEV_STS_FAIL;
  }
  const DbLookupEnum* type = database->LookupDbEnum(database->LookupEdbid(DB_ID_LOG), (int)a_pdevicelog->u32LogType);
  if (!type || !type->szLexicon) {
    OSLOG(OS_LOG_ERROR, "Unable to find the lookup for logtype...");
    return DEV_STS_FAIL;
  }
  COsString::SStrCpy(a_pdevicelog->szName, sizeof a_pdevicelog->szName, type->szLexicon);
  CDevDevice* link = m_pstate->pdevdevice;
  switch (a_pdevicelog->u32LogType) {
    case DB_ID_LOG_ENUM_ACTIVITY:
    case DB_ID_LOG_ENUM_OPERATOR:
    case DB_ID_LOG_ENUM_SERVICE:
    case DB_ID_LOG_ENUM_TRACE:
    case DB_ID_LOG_ENUM_VERSION:
    case DB_ID_LOG_ENUM_EOL:
    case DB_ID_LOG_ENUM_METER:
      return link ? link->GetLog(a_pdevicelog) : DEV_STS_FAIL;
    case DB_ID_LOG_ENUM_INFO:
    case DB_ID_LOG_ENUM_GENERAL_XML:
      return GetVersionInfo(a_pdevicelog, a_blWriteFile);
    case DB_ID_LOG_ENUM_DRIVERDEBUG:
      COsFile::PathSet(a_pdevicelog->szFileName, sizeof a_pdevicelog->szFileName,
                       g_poscfg ? g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY) : "");
      COsFile::PathAppend(a_pdevicelog->szFileName, sizeof a_pdevicelog->szFileName, "vsq.log");
      return DEV_STS_SUCCESS;
    case DB_ID_LOG_ENUM_IMAGINGDEBUG:
      GetImagingDebugLog(a_pdevicelog);
      return DEV_STS_SUCCESS;
    case DB_ID_LOG_ENUM_SCANNERDEBUG:
      return link ? link->GetDebugLog(a_pdevicelog) : DEV_STS_FAIL;
    default:
      OSLOG(OS_LOG_ERROR, "Unknown DB_ID_LOG enum %d...", database->GetCurrentLong(setting));
      return DEV_STS_FAIL;
  }
}

// The image-processing component's debug log, parsed into the record as the
// device-manager library's would be; the component may have none.
void CDevImpl::GetImagingDebugLog(DeviceLog* a_pdevicelog) {
  CDevDevice* link = m_pstate->pdevdevice;
  CDevZibro* zibro = m_pstate->pdevzibro;
  if (!link || !zibro) return;
  COsXmlTask* task = OsMemNew(COsXmlTask);
  if (!task) return;
  task->StartTask(0, 0, nullptr);
  task->StartCommand("getdebuglog", 1);
  task->FinalizeCommand("getdebuglog");
  task->FinalizeTask();
  const EDBID_FIRMWARE half = a_pdevicelog->edbidfirmware;
  link->Dispatch(zibro->ZibEntry(half, task), a_pdevicelog, false, half);
  OsMemDelete(task);
}
EDEVSTS CDevImpl::ClearLog(const char* a_szLogType) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::SaveLog(const char* a_szFile, const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                          const char* a_szModelDirectory, bool a_blSkipCreation) {
  return DEV_STS_FAIL;
}
bool CDevImpl::SaveLogProgress(const char* a_szAction, COsXmlTask* a_posxmltask, const char* a_szFile,
                               const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                               const char* a_szModelDirectory, bool a_blSkipCreation) {
  return false;
}
EDEVSTS CDevImpl::ResetScanner() { return DEV_STS_FAIL; }
