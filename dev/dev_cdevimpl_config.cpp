// The configuration transfer, device commands and custom dropout
// learning.  Not built yet: each operation answers as the
// facade does without a body.
#include "dev/dev_cdevimpl.h"

// Gives fixed answers for configuration, commands, downloads and dropout learning: no argument is
// read, no output is written and no state is changed. Operations with a status mostly fail, and
// those that return text give null. Many of these members are also defined in
// dev_cdevimpl_commands.cpp, and a program can hold just one definition of each.
EDEVSTS CDevImpl::SetAttributes(bool a_blMachineOnly, bool a_blFromFlatbed) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::SetupBegin(bool a_blSetupScan) { return DEV_STS_FAIL; }
void CDevImpl::SetupEnd(bool a_blCancel) {}
EDEVSTS CDevImpl::Sortappconfig(const char* a_szText) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::Appinput(const char* a_szText) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::SetOcpButtons(const char* a_szText) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::SetSortingFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::SetConsumableMeter(const char* a_szXml) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::ResetConsumableMeter(const char* a_szXml) { return DEV_STS_FAIL; }
// a_pszText stays as the caller left it, so it holds no text to read or release after this call.
EDEVSTS CDevImpl::GetConsumableMeters(char** a_pszText) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::GetCartridgeDetected() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::DownloadBegin(const char* a_szFile, unsigned int a_u32Size) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::DownloadRun() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::DownloadEnd() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::GetVersionInfo(DeviceLog* a_pdevicelog, bool a_blWriteFile) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::SendMeterCommand(EDBID_FIRMWARE a_edbidfirmware, EDEVCMDTYPE a_edevcmdtype, EDBID a_edbid,
                                   const char* a_szDeviceType) {
  return DEV_STS_FAIL;
}
EDEVSTS CDevImpl::GetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid) { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::RegisterCallback(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName, EOSSTS (*a_pfnCallback)(void*),
                                   void* a_pvArg) {
  return DEV_STS_FAIL;
}
// Unlike the commands above, this and ImageQueuePush answer success although nothing is queued and
// no thread is woken; the status does not show that the text was delivered.
EDEVSTS CDevImpl::UserInput(const char* a_szText) { return DEV_STS_SUCCESS; }
EDEVSTS CDevImpl::ImageQueuePush(bool a_blFlag, EDEVSTS a_edevsts, const char* a_szText) { return DEV_STS_SUCCESS; }
// Null is the sole answer of the three text entries, so a caller must test the pointer before
// using it.
char* CDevImpl::ScannerEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) { return nullptr; }
char* CDevImpl::ZibEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) { return nullptr; }
char* CDevImpl::PassThroughZibro(const char* a_szXml) { return nullptr; }
EDEVSTS CDevImpl::EcdoCustomBegin() { return DEV_STS_FAIL; }
EDEVSTS CDevImpl::EcdoCustomEnd() { return DEV_STS_FAIL; }
