// Logs, the diagnostic log package and the scan history.  Not built yet:
// each operation answers as the facade does without a body.
#include "dev/dev_cdevimpl.h"

EDEVSTS CDevImpl::UnpackScanHistory(const char* a_szFile, const char* a_szFolder, OsTimeRecord* a_posTimeRecord) {
  return DEV_STS_FAIL;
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
