// The device facade: the one object through which the driver core, the GUI
// bridge and the settings database reach the scanner.  It holds only its
// body; every operation forwards to the body's operation of the same
// meaning, and without a body logs "m_pdevimpl is null..." and answers the
// operation's fixed failure value.
#ifndef DEV_CDEV_H
#define DEV_CDEV_H

#include "db/db_cdbsorter.h"
#include "db/db_def.h"
#include "dev/dev_types.h"

class CDatabase;
class CDriver;
class CDevData;
class CDevImpl;
class COsXmlTask;
struct OsTimeRecord;

class CDev {
 public:
  // The driver core passes its database, itself, its ADF-to-flatbed
  // procedure, no device data and the address of the device-data pointer
  // that the device-data entry reads while the driver is open.  A caller
  // that hands in device data keeps ownership of it.
  CDev(CDatabase* a_pdatabase, CDriver* a_pdriver, EOSSTS (*a_pfnAdfToFlatbed)(void*), CDevData* a_pdevdata,
       CDevData** a_ppdevdata);
  // A facade without a body: every operation answers its failure value.
  CDev();
  ~CDev();
  CDev(const CDev&) = delete;
  CDev& operator=(const CDev&) = delete;

  // The body, for the device layer's own code that works on it directly.
  CDevImpl* GetDevImpl() { return m_pdevimpl; }

  // Vocabulary and state.
  const char* GetLexiconStatus(EDEVSTS a_edevsts);
  const char* GetLastErrorText();
  void SetLastErrorText(const char* a_szText);
  void MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout, EDEVBUTTONS a_edevbuttons);
  // 2 while the device-manager link holds the device online, 3 otherwise.
  int GetDeviceStatus();

  // Interface and session.
  EDEVSTS InterfaceOpen(EDEVDRIVER a_edevdriver);
  void InterfaceClose();
  EDEVSTS SessionBegin(DevMessageProc a_pfnMessageProc);
  // The host ended the session.
  void SessionEnd();
  void SessionBounce();
  EDEVSTS ResourceLock();
  void ResourceUnlock();
  EDEVSTS ResourceBegin(bool a_blDisconnectWontUnlock);
  void ResourceEnd();
  void NotifyDeviceStatusDeviceOnline(bool a_blOnline);
  void NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline);

  // Driver events.
  EOSSTS SetDriverEvent(EDEVEVENT a_edevevent, const char* a_szValue);
  EOSSTS GetDriverEvent(COsXmlTask* a_posxmltask);
  const char* GetDriverEventName();
  void SkipSendingEvent(bool a_blSkip);
  void AllowNotifyImageAvailable(bool a_blAllow);
  void PnpChange(const char* a_szText);
  EOSSTS RegisterPnpchangeProc(EOSSTS (*a_pfnProc)(void*), void* a_pvContext);

  // The report inquiry built when the session opened.
  const char* GetReportInquiry();

  // Configuration and device commands.
  EDEVSTS SetAttributes(bool a_blMachineOnly, bool a_blFromFlatbed);
  EDEVSTS SetupBegin(bool a_blSetupScan);
  void SetupEnd(bool a_blCancel);
  EDEVSTS Sortappconfig(const char* a_szText);
  EDEVSTS Appinput(const char* a_szText);
  EDEVSTS SetOcpButtons(const char* a_szText);
  EDEVSTS SetSortingFeature(EDB_SORTER_FEATURE a_edbsorterfeature, const char* a_szXml);
  EDEVSTS SetConsumableMeter(const char* a_szXml);
  EDEVSTS ResetConsumableMeter(const char* a_szXml);
  // The text handed back is tracked memory that the caller frees.
  EDEVSTS GetConsumableMeters(char** a_pszText);
  EDEVSTS GetCartridgeDetected();
  EDEVSTS DownloadBegin(const char* a_szFile, unsigned int a_u32Size);
  EDEVSTS DownloadRun();
  EDEVSTS DownloadEnd();
  EDEVSTS GetVersionInfo(DeviceLog* a_pdevicelog, bool a_blWriteFile);
  EDEVSTS SendMeterCommand(EDBID_FIRMWARE a_edbidfirmware, EDEVCMDTYPE a_edevcmdtype, EDBID a_edbid,
                           const char* a_szDeviceType);
  EDEVSTS GetConfig(EDBID_FIRMWARE a_edbidfirmware, EDBID a_edbid);
  EDEVSTS RegisterCallback(EDBID_FIRMWARE a_edbidfirmware, const char* a_szName, EOSSTS (*a_pfnCallback)(void*),
                           void* a_pvArg);
  EDEVSTS GetDeviceStatusCallback();
  EDEVSTS UserInput(const char* a_szText);
  EDEVSTS ImageQueuePush(bool a_blFlag, EDEVSTS a_edevsts, const char* a_szText);
  // Returns the flag as it was.
  bool SetUpdateMeters(bool a_blUpdate);
  // The reply text of the half's library or component, which the device
  // layer owns.
  char* ScannerEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask);
  char* ZibEntry(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask);
  char* PassThroughZibro(const char* a_szXml);

  // Custom dropout learning.
  EDEVSTS EcdoCustomBegin();
  EDEVSTS EcdoCustomEnd();

  // Scanning.
  EDEVSTS ScanBegin();
  EDEVSTS RegisterFirstImageCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext);
  bool ScanIsScanning();
  // Whether the scan's thread has ended, or no scan has one: nothing more
  // reaches its output.
  bool ScanThreadEnded();
  EDEVSTS ScanRequestStop(EDEVSTOPACTION a_edevstopaction);
  EDEVSTS GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages);
  // Whether a GetOutput now would wait for the scan thread's next entry.
  bool GetOutputWouldWait();
  EDEVSTS ImageEnd(const char* a_szText);
  void ScanEnd();
  bool IsDiscardBlankImage();
  int ScanImageCountRemaining();
  int GetOutputImageCount();

  // Scan statistics.
  void ScanStatisticsReset();
  int ScanStatisticsGetImageCountFromZero();
  const char* ScanStatisticsGetSheetCount();
  const char* ScanStatisticsGetPageCount();

  // Scan history.
  EDEVSTS UnpackScanHistory(const char* a_szFile, const char* a_szFolder, OsTimeRecord* a_posTimeRecord);

  // Logs and maintenance.
  EDEVSTS GetLog(DeviceLog* a_pdevicelog, bool a_blWriteFile);
  EDEVSTS ClearLog(const char* a_szLogType);
  EDEVSTS SaveLog(const char* a_szFile, const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                  const char* a_szModelDirectory, bool a_blSkipCreation);
  bool SaveLogProgress(const char* a_szAction, COsXmlTask* a_posxmltask, const char* a_szFile, const char* a_szText,
                       bool a_blSaveImages, bool a_blDriverAsks, const char* a_szModelDirectory, bool a_blSkipCreation);
  EDEVSTS ResetScanner();

  // Calibration and diagnostics.
  EDEVSTS CalibrateBegin();
  EDEVSTS CalibrateRun();
  EDEVSTS CalibrateReset();
  EDEVSTS CalibrateEnd();
  EDEVSTS GetCalibrateStatus();
  void SetCalibrateStatus(EDEVSTS a_edevsts);
  EDEVSTS DiagnosticBegin(bool a_blFlag);
  EDEVSTS DiagnosticRun(const char* a_szType, const char* a_szValue);
  EDEVSTS DiagnosticEnd();
  EDEVSTS DiagnosticGetInputResult(DeviceLog* a_pdevicelog);

 private:
  CDevImpl* m_pdevimpl;
};

#endif
