// The device facade: each operation forwards to the body; without one it
// logs the programming error and answers its fixed failure value.
#include "dev/dev_cdev.h"

#include "dev/dev_cdevimpl.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"

// Returns from the method that uses it in both branches, so anything to be done first, such as a
// debug line, must stand before it. The call is pasted after the arrow, so its arguments are
// evaluated only when a body exists, and the failure value only when none does. The do-while makes
// it one statement that takes the closing semicolon.
#define DEV_FORWARD(failure, call)                    \
  do {                                                \
    if (!m_pdevimpl) {                                \
      OSLOG(OS_LOG_PROGRAM, "m_pdevimpl is null..."); \
      return failure;                                 \
    }                                                 \
    return m_pdevimpl->call;                          \
  } while (0)
// For methods without a result, which cannot return a failure value: without a body the log line
// is the only sign that the call did nothing.
#define DEV_FORWARD_VOID(call)                        \
  do {                                                \
    if (!m_pdevimpl) {                                \
      OSLOG(OS_LOG_PROGRAM, "m_pdevimpl is null..."); \
      return;                                         \
    }                                                 \
    m_pdevimpl->call;                                 \
  } while (0)

// The pointer starts as null and is set only once the body is built. The body receives this facade
// during its own construction, so a call it made back through the facade at that point would find
// no body and get the failure answer.
CDev::CDev(CDatabase* a_pdatabase, CDriver* a_pdriver, EOSSTS (*a_pfnAdfToFlatbed)(void*), CDevData* a_pdevdata,
           CDevData** a_ppdevdata)
    : m_pdevimpl(nullptr) {
  m_pdevimpl = OsMemNew(CDevImpl, a_pdatabase, this, a_pdriver, a_pfnAdfToFlatbed, a_pdevdata, a_ppdevdata);
  // A body whose state could not be had is of no use: the facade then
  // answers every operation as it does without a body.
  if (m_pdevimpl && !m_pdevimpl->IsConstructed()) OsMemDelete(m_pdevimpl);
}

CDev::CDev() : m_pdevimpl(nullptr) {}

CDev::~CDev() { OsMemDelete(m_pdevimpl); }

// Null is the answer without a body, so a caller must test the text before using it.
const char* CDev::GetLexiconStatus(EDEVSTS a_edevsts) { DEV_FORWARD(nullptr, GetLexiconStatus(a_edevsts)); }
// Without a body this gives a literal rather than null, so an error report still has text to
// print; the literal must not be freed.
const char* CDev::GetLastErrorText() { DEV_FORWARD("null impl", GetLastErrorText()); }
void CDev::SetLastErrorText(const char* a_szText) { DEV_FORWARD_VOID(SetLastErrorText(a_szText)); }
void CDev::MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout,
                       EDEVBUTTONS a_edevbuttons) {
  DEV_FORWARD_VOID(MessageProc(a_edevdlg, a_edevmsg, a_szText, a_iTimeout, a_edevbuttons));
}
// The answer without a body is a device status, not a DEV_STS code, since the result is an int on
// that scale.
int CDev::GetDeviceStatus() { DEV_FORWARD(DEV_DEVICESTATUS_NOBODY, GetDeviceStatus()); }
EDEVSTS CDev::InterfaceOpen(EDEVDRIVER a_edevdriver) { DEV_FORWARD(DEV_STS_FAIL, InterfaceOpen(a_edevdriver, this)); }
void CDev::InterfaceClose() { DEV_FORWARD_VOID(InterfaceClose()); }
// The second and third arguments are fixed here, so a session begun through the facade cannot
// choose other values for them.
EDEVSTS CDev::SessionBegin(DevMessageProc a_pfnMessageProc) {
  DEV_FORWARD(DEV_STS_FAIL, SessionBegin(a_pfnMessageProc, false, nullptr));
}
void CDev::SessionEnd() { DEV_FORWARD_VOID(SessionEnd()); }
void CDev::SessionBounce() { DEV_FORWARD_VOID(SessionBounce()); }
// Without a body nothing is locked and the answer is DEV_STS_FAIL, so the result must be tested
// before work that relies on the lock.
EDEVSTS CDev::ResourceLock() { DEV_FORWARD(DEV_STS_FAIL, ResourceLock()); }
void CDev::ResourceUnlock() { DEV_FORWARD_VOID(ResourceUnlock()); }
EDEVSTS CDev::ResourceBegin(bool a_blDisconnectWontUnlock) {
  // Logged before the macro, which returns; the line can therefore appear even when no body takes
  // the call.
  OSLOGDBG(OS_LOG_INFO, "ResourceBegin...");
  DEV_FORWARD(DEV_STS_FAIL, ResourceBegin(a_blDisconnectWontUnlock));
}
void CDev::ResourceEnd() {
  OSLOGDBG(OS_LOG_INFO, "ResourceEnd...");
  DEV_FORWARD_VOID(ResourceEnd());
}
void CDev::NotifyDeviceStatusDeviceOnline(bool a_blOnline) {
  DEV_FORWARD_VOID(NotifyDeviceStatusDeviceOnline(a_blOnline));
}
void CDev::NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline) {
  DEV_FORWARD_VOID(NotifyDeviceStatusDeviceOnline(a_edbidfirmware, a_blOnline));
}
// The driver event calls answer in EOSSTS, so their failure value is OS_STS_FAIL and must not be
// compared with DEV_STS codes.
EOSSTS CDev::SetDriverEvent(EDEVEVENT a_edevevent, const char* a_szValue) {
  DEV_FORWARD(OS_STS_FAIL, SetDriverEvent(a_edevevent, a_szValue));
}
EOSSTS CDev::GetDriverEvent(COsXmlTask* a_posxmltask) { DEV_FORWARD(OS_STS_FAIL, GetDriverEvent(a_posxmltask)); }
const char* CDev::GetDriverEventName() { DEV_FORWARD(nullptr, GetDriverEventName()); }
void CDev::SkipSendingEvent(bool a_blSkip) { DEV_FORWARD_VOID(SkipSendingEvent(a_blSkip)); }
void CDev::AllowNotifyImageAvailable(bool a_blAllow) { DEV_FORWARD_VOID(AllowNotifyImageAvailable(a_blAllow)); }
void CDev::PnpChange(const char* a_szText) { DEV_FORWARD_VOID(PnpChange(a_szText)); }
// A registration without a body is not kept in the facade: OS_STS_FAIL tells the caller that it
// has to register again elsewhere or later.
EOSSTS CDev::RegisterPnpchangeProc(EOSSTS (*a_pfnProc)(void*), void* a_pvContext) {
  DEV_FORWARD(OS_STS_FAIL, RegisterPnpchangeProc(a_pfnProc, a_pvContext));
}
const char* CDev::GetReportInquiry() { DEV_FORWARD(nullptr, GetReportInquiry()); }
EDEVSTS CDev::SetAttributes(bool a_blMachineOnly, bool a_blFromFlatbed) {
  DEV_FORWARD(DEV_STS_FAIL, SetAttributes(a_blMachineOnly, a_blFromFlatbed));
}
EDEVSTS CDev::SetupBegin(bool a_blSetupScan) { DEV_FORWARD(DEV_STS_FAIL, SetupBegin(a_blSetupScan)); }
void CDev::SetupEnd(bool a_blCancel) { DEV_FORWARD_VOID(SetupEnd(a_blCancel)); }
EDEVSTS CDev::Sortappconfig(const char* a_szText) { DEV_FORWARD(DEV_STS_FAIL, Sortappconfig(a_szText)); }
EDEVSTS CDev::Appinput(const char* a_szText) { DEV_FORWARD(DEV_STS_FAIL, Appinput(a_szText)); }
EDEVSTS CDev::SetOcpButtons(const char* a_szText) { DEV_FORWARD(DEV_STS_FAIL, SetOcpButtons(a_szText)); }
EDEVSTS CDev::SetSortingFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml) {
  DEV_FORWARD(DEV_STS_FAIL, SetSortingFeature(a_edbsorterfeature, a_szXml));
}
EDEVSTS CDev::SetConsumableMeter(const char* a_szXml) { DEV_FORWARD(DEV_STS_FAIL, SetConsumableMeter(a_szXml)); }
EDEVSTS CDev::ResetConsumableMeter(const char* a_szXml) { DEV_FORWARD(DEV_STS_FAIL, ResetConsumableMeter(a_szXml)); }
// The facade does not touch the output pointer, so without a body it keeps the caller's value;
// read it only after testing the status.
EDEVSTS CDev::GetConsumableMeters(char** a_pszText) { DEV_FORWARD(DEV_STS_FAIL, GetConsumableMeters(a_pszText)); }
EDEVSTS CDev::GetCartridgeDetected() { DEV_FORWARD(DEV_STS_FAIL, GetCartridgeDetected()); }
EDEVSTS CDev::DownloadBegin(const char* a_szFile, unsigned int a_u32Size) {
  DEV_FORWARD(DEV_STS_FAIL, DownloadBegin(a_szFile, a_u32Size));
}
EDEVSTS CDev::DownloadRun() { DEV_FORWARD(DEV_STS_FAIL, DownloadRun()); }
EDEVSTS CDev::DownloadEnd() { DEV_FORWARD(DEV_STS_FAIL, DownloadEnd()); }
EDEVSTS CDev::GetVersionInfo(DeviceLog* a_pdevicelog, bool a_blWriteFile) {
  DEV_FORWARD(DEV_STS_FAIL, GetVersionInfo(a_pdevicelog, a_blWriteFile));
}
EDEVSTS CDev::SendMeterCommand(EDBID_FIRMWARE a_edbidfirmware, EDEVCMDTYPE a_edevcmdtype, EDBID a_edbid,
                               const char* a_szDeviceType) {
  DEV_FORWARD(DEV_STS_FAIL, SendMeterCommand(a_edbidfirmware, a_edevcmdtype, a_edbid, a_szDeviceType));
}
EDEVSTS CDev::GetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid) {
  DEV_FORWARD(DEV_STS_FAIL, GetConfig(a_edbidfirmware, a_edbid));
}
EDEVSTS CDev::RegisterCallback(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName, EOSSTS (*a_pfnCallback)(void*),
                               void* a_pvArg) {
  DEV_FORWARD(DEV_STS_FAIL, RegisterCallback(a_edbidfirmware, a_szName, a_pfnCallback, a_pvArg));
}
EDEVSTS CDev::GetDeviceStatusCallback() { DEV_FORWARD(DEV_STS_FAIL, GetDeviceStatusCallback()); }
// Answers DEV_STS_SUCCESS without a body, where Appinput answers DEV_STS_FAIL, so success alone
// does not show that the text was taken.
EDEVSTS CDev::UserInput(const char* a_szText) { DEV_FORWARD(DEV_STS_SUCCESS, UserInput(a_szText)); }
EDEVSTS CDev::ImageQueuePush(bool a_blFlag, EDEVSTS a_edevsts, const char* a_szText) {
  DEV_FORWARD(DEV_STS_SUCCESS, ImageQueuePush(a_blFlag, a_edevsts, a_szText));
}
bool CDev::SetUpdateMeters(bool a_blUpdate) { DEV_FORWARD(false, SetUpdateMeters(a_blUpdate)); }
char* CDev::ScannerEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  DEV_FORWARD(nullptr, ScannerEntry(a_edbidfirmware, a_posxmltask));
}
char* CDev::ZibEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask) {
  DEV_FORWARD(nullptr, ZibEntry(a_edbidfirmware, a_posxmltask));
}
char* CDev::PassThroughZibro(const char* a_szXml) { DEV_FORWARD(nullptr, PassThroughZibro(a_szXml)); }
EDEVSTS CDev::EcdoCustomBegin() { DEV_FORWARD(DEV_STS_FAIL, EcdoCustomBegin()); }
EDEVSTS CDev::EcdoCustomEnd() { DEV_FORWARD(DEV_STS_FAIL, EcdoCustomEnd()); }
EDEVSTS CDev::ScanBegin() { DEV_FORWARD(DEV_STS_FAIL, ScanBegin()); }
// The body's answer is not passed on: with a body the registration stands.
EDEVSTS CDev::RegisterFirstImageCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext) {
  // Written out because DEV_FORWARD would return the body's own answer, while this method gives
  // DEV_STS_SUCCESS once the call is made.
  if (!m_pdevimpl) {
    OSLOG(OS_LOG_PROGRAM, "m_pdevimpl is null...");
    return DEV_STS_FAIL;
  }
  m_pdevimpl->ScanRegisterFirstImageCallback(a_pfnCallback, a_pvContext);
  return DEV_STS_SUCCESS;
}
bool CDev::ScanIsScanning() { DEV_FORWARD(false, ScanIsScanning()); }
// True without a body, the opposite of ScanIsScanning: there is no scan to wait for, so a caller
// that polls for the end can go on.
bool CDev::ScanThreadEnded() { DEV_FORWARD(true, ScanThreadEnded()); }
EDEVSTS CDev::ScanRequestStop(EDEVSTOPACTION a_edevstopaction) {
  DEV_FORWARD(DEV_STS_FAIL, ScanRequestStop(a_edevstopaction));
}
// Without a body the report buffer and the counters are left unwritten, so they must not be read
// after that failure.
EDEVSTS CDev::GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages) {
  DEV_FORWARD(DEV_STS_FAIL, GetOutput(a_szReport, a_iSize, a_piImages, a_piSheets, a_piSheetImages));
}
// False without a body, so a caller that goes on to GetOutput gets its failure at once instead of
// waiting.
bool CDev::GetOutputWouldWait() { DEV_FORWARD(false, GetOutputWouldWait()); }
// Both flags are fixed to false; this method offers no way to set them.
EDEVSTS CDev::ImageEnd(const char* a_szText) { DEV_FORWARD(DEV_STS_FAIL, ImageEnd(a_szText, false, false)); }
void CDev::ScanEnd() { DEV_FORWARD_VOID(ScanEnd()); }
bool CDev::IsDiscardBlankImage() { DEV_FORWARD(false, ScanIsDiscardBlankImage()); }
// Zero also stands for a missing body, so a caller cannot tell that case from a real count of zero
// by the result.
int CDev::ScanImageCountRemaining() { DEV_FORWARD(0, ScanImageCountRemaining()); }
int CDev::GetOutputImageCount() { DEV_FORWARD(0, ScanGetOutputImageCount()); }
void CDev::ScanStatisticsReset() { DEV_FORWARD_VOID(ScanStatisticsReset()); }
int CDev::ScanStatisticsGetImageCountFromZero() { DEV_FORWARD(0, ScanStatisticsGetImageCountFromZero()); }
// The sheet and page counts come back as text, so their answer without a body is null, not 0 as
// for the image count.
const char* CDev::ScanStatisticsGetSheetCount() { DEV_FORWARD(nullptr, ScanStatisticsGetSheetCount()); }
const char* CDev::ScanStatisticsGetPageCount() { DEV_FORWARD(nullptr, ScanStatisticsGetPageCount()); }
EDEVSTS CDev::UnpackScanHistory(const char* a_szFile, const char* a_szFolder, OsTimeRecord* a_posTimeRecord) {
  DEV_FORWARD(DEV_STS_FAIL, UnpackScanHistory(a_szFile, a_szFolder, a_posTimeRecord));
}
EDEVSTS CDev::GetLog(DeviceLog* a_pdevicelog, bool a_blWriteFile) {
  DEV_FORWARD(DEV_STS_FAIL, GetLog(a_pdevicelog, a_blWriteFile));
}
EDEVSTS CDev::ClearLog(const char* a_szLogType) { DEV_FORWARD(DEV_STS_FAIL, ClearLog(a_szLogType)); }
EDEVSTS CDev::SaveLog(const char* a_szFile, const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                      const char* a_szModelDirectory, bool a_blSkipCreation) {
  DEV_FORWARD(DEV_STS_FAIL,
              SaveLog(a_szFile, a_szText, a_blSaveImages, a_blDriverAsks, a_szModelDirectory, a_blSkipCreation));
}
bool CDev::SaveLogProgress(const char* a_szAction, COsXmlTask* a_posxmltask, const char* a_szFile, const char* a_szText,
                           bool a_blSaveImages, bool a_blDriverAsks, const char* a_szModelDirectory,
                           bool a_blSkipCreation) {
  // The action and the task come first, then the six arguments of SaveLog in the same order. The
  // two neighbouring flags are both bool, so the compiler would not notice if they were swapped.
  DEV_FORWARD(false, SaveLogProgress(a_szAction, a_posxmltask, a_szFile, a_szText, a_blSaveImages, a_blDriverAsks,
                                     a_szModelDirectory, a_blSkipCreation));
}
EDEVSTS CDev::ResetScanner() { DEV_FORWARD(DEV_STS_FAIL, ResetScanner()); }
EDEVSTS CDev::CalibrateBegin() { DEV_FORWARD(DEV_STS_FAIL, CalibrateBegin()); }
EDEVSTS CDev::CalibrateRun() { DEV_FORWARD(DEV_STS_FAIL, CalibrateRun()); }
EDEVSTS CDev::CalibrateReset() { DEV_FORWARD(DEV_STS_FAIL, CalibrateReset()); }
EDEVSTS CDev::CalibrateEnd() { DEV_FORWARD(DEV_STS_FAIL, CalibrateEnd()); }
EDEVSTS CDev::GetCalibrateStatus() { DEV_FORWARD(DEV_STS_FAIL, GetCalibrateStatus()); }
// The facade keeps no status itself: without a body the value is dropped, and GetCalibrateStatus
// goes on answering DEV_STS_FAIL.
void CDev::SetCalibrateStatus(EDEVSTS a_edevsts) { DEV_FORWARD_VOID(SetCalibrateStatus(a_edevsts)); }
EDEVSTS CDev::DiagnosticBegin(bool a_blFlag) { DEV_FORWARD(DEV_STS_FAIL, DiagnosticBegin(a_blFlag)); }
EDEVSTS CDev::DiagnosticRun(const char* a_szType, const char* a_szValue) {
  DEV_FORWARD(DEV_STS_FAIL, DiagnosticRun(a_szType, a_szValue));
}
EDEVSTS CDev::DiagnosticEnd() { DEV_FORWARD(DEV_STS_FAIL, DiagnosticEnd()); }
// The facade leaves the log record unchanged when there is no body, so DEV_STS_FAIL from that case
// comes with no result in it.
EDEVSTS CDev::DiagnosticGetInputResult(DeviceLog* a_pdevicelog) {
  DEV_FORWARD(DEV_STS_FAIL, DiagnosticGetInputResult(a_pdevicelog));
}
