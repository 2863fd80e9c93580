// Logs, the diagnostic log package and the scan history.  Only the scan
// history is built: the other operations answer as the facade does
// without a body.
#include "dev/dev_cdevdata.h"
#include "dev/dev_cdevimpl.h"
#include "dev/dev_cdevimpl_state.h"
#include "os/os_coslog.h"

// The data store's result passes through as it is (0 written, 14 no scan,
// 1 failure): its callers read it as those numbers.
EDEVSTS CDevImpl::UnpackScanHistory(const char* a_szFile, const char* a_szFolder, OsTimeRecord* a_posTimeRecord) {
  if (!m_pstate->pdevdata) {
    OSLOG(OS_LOG_ERROR, "ppod->m_pdevdata is null...");
    return DEV_STS_FAIL;
  }
  return (EDEVSTS)m_pstate->pdevdata->UnpackScanHistory(a_szFile, a_szFolder, a_posTimeRecord);
}
EDEVSTS CDevImpl::GetLog(DeviceLog* a_pdevicelog, bool a_blWriteFile) { return DEV_STS_FAIL; }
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
