// The body of the device facade: it owns the one state record of the device
// layer for an open driver and carries every operation the facade forwards,
// plus the entry points that the device layer's own parts use directly.
#ifndef DEV_CDEVIMPL_H
#define DEV_CDEVIMPL_H

#include "db/db_cdbsorter.h"
#include "db/db_def.h"
#include "dev/dev_types.h"

class CDatabase;
class CDev;
class CDevData;
class CDevDevice;
class CDevZibro;
class CDriver;
class COsFile;
class COsThread;
class COsXmlTask;
class DevWorkerCalls;
struct DbEcdoCustomHeader;
struct DbEcdoHeader;
struct OsFilePackageProgress;
enum EOSTHREADCMD : int;
struct DevImplState;
struct OsTimeRecord;

class CDevImpl {
 public:
  CDevImpl(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver, EOSSTS (*a_pfnAdfToFlatbed)(void*),
           CDevData* a_pdevdata, CDevData** a_ppdevdata);
  ~CDevImpl();
  CDevImpl(const CDevImpl&) = delete;
  CDevImpl& operator=(const CDevImpl&) = delete;

  // Whether the state record could be had; a body without it is unusable.
  bool IsConstructed() const { return m_pstate != nullptr; }
  CDatabase* GetDatabase();
  CDev* GetDev();
  DevMessageProc GetDeviceMessageProc();
  void SetDeviceStatusCallback(EDEVSTS a_edevsts);

  // The device-manager link.  The interface open creates it, opens each
  // half through it and the body deletes it at its end: DevDeviceCreate makes the
  // link when there is none; DevDeviceOpenHalf loads a half's library and
  // sends it interfaceopen, unloading it again when that fails (logging
  // the step that failed with the text given);
  // DevDeviceDelete closes and unloads every half and deletes the link
  // (without the database's lock held).
  CDevDevice* GetDevDevice();
  CDevZibro* GetDevZibro();
  EDEVSTS DevDeviceCreate();
  EDEVSTS DevDeviceOpenHalf(EDBID_FIRMWARE a_edbidfirmware, bool a_blRefuseLoaded,
                            const char* a_szLoadFailed = nullptr, const char* a_szOpenFailed = nullptr);
  void DevDeviceDelete();

  // Vocabulary and state.
  const char* GetLexiconStatus(EDEVSTS a_edevsts);
  const char* GetLastErrorText();
  void SetLastErrorText(const char* a_szText);
  void MessageProc(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, char* a_szText, int a_iTimeout, EDEVBUTTONS a_edevbuttons);
  // 2 while the device-manager link holds the device online, 3 otherwise
  // (also while there is no link).
  int GetDeviceStatus();

  // Interface and session.
  EDEVSTS InterfaceOpen(EDEVDRIVER a_edevdriver, CDev* a_pdev);
  void InterfaceClose();
  // The image-processing part of the open.
  EOSSTS ZibroInterfaceOpen();
  EDEVSTS SessionBegin(DevMessageProc a_pfnMessageProc, bool a_blFlag, COsThread* a_posthread);
  // The rest of a session's opening, at once or when the device-manager
  // library completes the open by itself (fromLibrary).  The device's word
  // when it refused a callback the session needs (the begin refuses with
  // it), DEV_STS_NOTCOMPLETE when the flatbed completes later, else
  // success.
  EDEVSTS CompleteOpen(bool a_blFromLibrary);
  // The host ends the session (or the device bounces it): an open the
  // device has not completed gives up what its begin holds, and the
  // calibration and the diagnostics call the device no more.
  void SessionEnd();
  // The completion the device-manager library calls, with the body.
  static EOSSTS CompleteOpenCallback(void* a_pvArg);
  EOSSTS ZibroSessionBegin();
  // The procedure of the thread "OpenDevice"; its argument is the thread.
  static void* OpenDeviceProc(void* a_pvArg);
  void SessionBounce();
  EDEVSTS ResourceLock();
  void ResourceUnlock();
  EDEVSTS ResourceBegin(bool a_blDisconnectWontUnlock);
  void ResourceEnd();
  // While the lock is to remain, lock and unlock answer at once and the
  // lock taken before stays held.
  void ResourceRemainLocked(bool a_blRemain);
  void NotifyDeviceStatusDeviceOnline(bool a_blOnline);
  void NotifyDeviceStatusDeviceOnline(EDBID_FIRMWARE a_edbidfirmware, bool a_blOnline);

  // Driver events.
  EOSSTS SetDriverEvent(EDEVEVENT a_edevevent, const char* a_szValue);
  EOSSTS GetDriverEvent(COsXmlTask* a_posxmltask);
  const char* GetDriverEventName();
  void SkipSendingEvent(bool a_blSkip);
  void AllowNotifyImageAvailable(bool a_blAllow);
  void PnpChange(const char* a_szText);
  // The C callbacks the device-manager library reports images and button
  // presses through; each takes the callback text, which names the body.
  static EOSSTS CallBackImageAvailable(void* a_pvArg);
  static EOSSTS CallBackButtonEventAdf(void* a_pvArg);
  static EOSSTS CallBackButtonEventFlatbed(void* a_pvArg);
  int GetOcpButton();
  EOSSTS RegisterPnpchangeProc(EOSSTS (*a_pfnProc)(void*), void* a_pvContext);

  // The report inquiry: a summary of what the opened model can do, rebuilt
  // at every complete open and handed to the host as raw XML.
  void CreateReportInquiry();
  // Writes an enum of every value of the configuration enum; returns the
  // number of values written (nothing is written when there are none).
  int AddReportInquiryEnum(EDBCONFIGTARGET a_etarget, const char* a_szKey, const char* a_szId);
  const char* GetReportInquiry();

  // Configuration and device commands.
  EDEVSTS SetAttributes(bool a_blMachineOnly, bool a_blFromFlatbed);
  EDEVSTS SetupBegin(bool a_blSetupScan);
  void SetupEnd(bool a_blCancel);
  // The start-up messages between the half's two components.
  void MessageRelay(EDBID_FIRMWARE a_edbidfirmware);
  // The database's shared configuration task to the half that scans, and
  // the callbacks through which the configuration series sends it.
  char* ScannerEntry();
  char* ZibEntry();
  static EOSSTS ScannerEntryCallbackFriend(void* a_pvBody);
  static EOSSTS ZibEntryCallbackFriend(void* a_pvBody);
  EDEVSTS ClearMeters();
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

  // Colour-dropout lists and custom dropout learning.
  EOSSTS GetEcdo();
  // 0 when the reply parsed as a success; both lists are cleared first.
  static EOSSTS ParseEcdo(const char* a_szReply, DbEcdoHeader* a_pdbecdoheader,
                          DbEcdoCustomHeader* a_pdbecdocustomheader);
  static bool ItemExistsInEcdoList(const char* a_szName, const DbEcdoHeader* a_pdbecdoheader);
  static bool ItemExistsInEcdoCustomList(const char* a_szName, const DbEcdoCustomHeader* a_pdbecdocustomheader);
  EDEVSTS EcdoCustomBegin();
  EDEVSTS EcdoCustomEnd();

  // The settings whose values live in the scanner: their callbacks, which
  // the database calls with a DbCallbackInfo naming this body.
  void RegisterDeviceValueCallbacks();
#define DEV_DEVICE_VALUE_CALLBACKS(X)                                                                               \
  X(BackgroundFront) X(BackgroundRear) X(Elevator) X(CoolingFan) X(EnergyStar) X(PowerOffTimeout)                  \
  X(PowerOffTimeoutEnabled) X(FeederClutch) X(FrontLamps) X(RearLamps) X(RearExit) X(TransportMotor) X(Tray)       \
  X(Flatbed) X(FeederLoaded) X(GetMagnificationFrontX) X(SetMagnificationFrontX) X(GetMagnificationFrontY)         \
  X(SetMagnificationFrontY) X(GetMagnificationRearX) X(SetMagnificationRearX) X(GetMagnificationRearY)              \
  X(SetMagnificationRearY) X(TimeDate) X(TimeDateUtc) X(GetMeterLampFront) X(SetMeterLampFront)                    \
  X(GetMeterLampRear) X(SetMeterLampRear) X(GetMeterPageCount) X(SetMeterPageCount) X(GetMeterPower)               \
  X(SetMeterPower) X(GetMeterTransport) X(SetMeterTransport) X(GetMeterTray) X(SetMeterTray) X(GetMeterFirstScan)  \
  X(SetMeterFirstScan) X(GetMeterRearExit) X(SetMeterRearExit) X(SetSerialNumber) X(GetSerialNumber)               \
  X(GetImageAddressScanner) X(SetIndexingDocument) X(GetIndexingDocument) X(SetIndexingSheet)                      \
  X(GetIndexingSheet) X(SetDeviceOnline) X(Ecdo) X(PaperSource)
#define DEV_DECLARE_DEVICE_VALUE_CALLBACK(name) static EOSSTS CallBack##name(void* a_pvInfo);
  DEV_DEVICE_VALUE_CALLBACKS(DEV_DECLARE_DEVICE_VALUE_CALLBACK)
#undef DEV_DECLARE_DEVICE_VALUE_CALLBACK

  // Scanning.
  EDEVSTS ScanBegin();
  EDEVSTS ScanRegisterFirstImageCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext);
  bool ScanIsScanning();
  bool ScanThreadEnded();
  EDEVSTS ScanRequestStop(EDEVSTOPACTION a_edevstopaction);
  EDEVSTS GetOutput(char* a_szReport, int a_iSize, int* a_piImages, int* a_piSheets, int* a_piSheetImages);
  // Whether a GetOutput now would wait for the scan thread's next entry;
  // it lets the scan thread on as that GetOutput would, and takes nothing.
  bool GetOutputWouldWait();
  EDEVSTS ImageEnd(const char* a_szText, bool a_blFlag, bool a_blSecondFlag);
  void ScanEnd();
  bool ScanIsDiscardBlankImage();
  int ScanImageCountRemaining();
  int ScanGetOutputImageCount();

  EDEVSTS ScanRegisterImageAvailableCallback(EOSSTS (*a_pfnCallback)(void*), void* a_pvContext);
  EOSSTS ScanThreadSetCommand(EOSTHREADCMD a_eosthreadcmd);
  void ScanThreadSetEvent();
  int ScanGetCurrentFeederLoaded();
  int ScanIsFeederLoaded(bool a_blAboutToScan);
  void SaveImage(const char* a_szReport);
  // The image-cache size this scan was given.
  int ScanGetCacheSize();
  // The scan thread's job; the procedure runs it on the body it is given.
  static void* OsThreadProcScanThread(void* a_pvThread);
  void ScanThread(COsThread* a_posthread);

  // Image rules and the image-processing pass.
  bool DiscardBlankImage(const char* a_szReport);
  EDEVSTS EjectParkedSheet();
  EDEVSTS ProcessImageInit();
  EDEVSTS ProcessImage(COsThread* a_posthread, EDEVSTS a_edevsts, const char* a_szReport);
  void ProcessImageCleanup();

  // Scan counters, the printer index and the statistics.
  int DeviceGetImageCount();
  void DeviceSetImageCount(int a_iValue);
  int DeviceGetPageCount();
  void DeviceSetPageCount(int a_iValue);
  int DeviceGetPageImageCount();
  void DeviceSetPageImageCount(int a_iValue);
  int DeviceGetPageSideCount();
  void DeviceSetPageSideCount(int a_iValue);
  int ZibroGetImageCount();
  void ZibroSetImageCount(int a_iValue);
  int ZibroGetPageCount();
  void ZibroSetPageCount(int a_iValue);
  int ZibroGetPageImageCount();
  void ZibroSetPageImageCount(int a_iValue);
  int ZibroGetPageSideCount();
  void ZibroSetPageSideCount(int a_iValue);
  int GetPrinterIndex();
  void SetPrinterIndex(int a_iValue);
  void SetPrinterIndex();
  int ImageCountCalculate();
  void StatisticsStart();
  void StatisticsUpdate(const char* a_szReport, int a_iImage, int a_iSheet);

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
  // The interface open's steps.
  EDEVWIAMODE ChooseHalves(EDEVDRIVER a_edevdriver);
  void CreateSessionObjects(CDev* a_pdev);
  EOSSTS OpenZibroHalf(EDBID_FIRMWARE a_edbidfirmware, EDBID_FIRMWARE a_edbidfirmwareUnload);
  EDEVSTS OpenDriverEvent();

  // The session begin's steps.
  EDEVSTS PnpRegisterWithoutFirmware();
  EDEVSTS LockForSessionBegin(COsThread* a_posthread);
  // Each true when the session begin ends with *a_pedevstsReturn; the
  // feeder's own session status is kept in *a_pedevstsAdf.
  bool BeginDeviceSessions(DevMessageProc a_pfnMessageProc, EDEVSTS* a_pedevstsReturn, EDEVSTS* a_pedevstsAdf);
  bool BeginBothHalves(DevMessageProc a_pfnMessageProc, EDEVSTS* a_pedevstsReturn, EDEVSTS* a_pedevstsAdf);
  bool FlatbedIsFree();
  void DropFlatbed();
  // The end of a session's opening: the lock switch back on and, unless
  // the host asked to keep it, the lock taken for the begin released.
  void ReleaseSessionLock();
  // A device session that could not begin: the lock switch back on and the
  // lock taken for the begin released, so that no task is left refused.
  void DropSessionLock();
  EDEVSTS EndRefusedBegin(EDEVSTS a_edevsts);
  // A begin whose open the device completes later keeps the lock taken for
  // it and the inquiry it read until the completion, or else the host's
  // end of the session or of the interface, gives them up (whichever comes
  // first, once).
  void AwaitCompletion();
  void GiveUpPendingOpen();
  // The complete open's steps; the callbacks' registration answers the
  // device's word for the first one it refused.
  enum DevCompletion { DEV_COMPLETION_GO, DEV_COMPLETION_LATER, DEV_COMPLETION_STOP };
  DevCompletion CompleteOpenFlatbedFromLibrary();
  EDEVSTS RegisterSessionCallbacks();
  void LogDeviceValues();
  void SelectSessionProfile();
  void WriteSessionFiles();

  // Asks one half's dropout lists; false when the half cannot be asked.
  bool AskEcdo(EDBID_FIRMWARE a_edbidfirmware, COsXmlTask* a_posxmltask, DbEcdoHeader* a_pdbecdoheader,
               DbEcdoCustomHeader* a_pdbecdocustomheader);
  // The halves asked with the task and their items merged into the
  // database's lists; index 0 of the working lists is the feeder's, 1 the
  // flatbed's.
  void MergeEcdo(COsXmlTask* a_posxmltask, DbEcdoHeader** a_ppstandard, DbEcdoCustomHeader** a_ppcustom);

  // The scan begin's steps.
  void ScanReadBlankRules();
  void ScanReadLabels();
  int ScanImageCacheSize();
  void ScanPrepareAppCopies();
  // The scan thread tells the caller side it has started; the caller side
  // waits for that, at most the time given.
  void ScanThreadMarkStarted();
  bool ScanThreadAwaitStarted(int a_iMilliseconds);
  // The scan thread's steps, each returning whether the job goes on; the
  // job status is kept in *a_piJob.
  bool ScanThreadWaitForPaper(COsThread* a_posthread, int* a_piJob);
  bool ScanThreadDeviceBegin(COsThread* a_posthread, bool* a_pblDialog, int* a_piJob);
  void ScanThreadLoop(COsThread* a_posthread, bool a_blDialog, int* a_piJob, int* a_piMultifeed);
  void ScanThreadEnd(int a_iJob, bool a_blDialog, int a_iStartImages, int a_iStartPages, int a_iMultifeed,
                     const OsTimeRecord& a_ostimerecordStart);
  bool ScanThreadUserInput(int* a_piJob, bool* a_pblSent);
  void ScanThreadImageEnds();
  void ScanThreadEndOfSheet(bool* a_pblBaffle, bool* a_pblUserAction, int* a_piJob, bool* a_pblGoOn);
  // Drops a device image delivered without image processing when a rule
  // says so; true when it was dropped.
  bool ScanDropDeviceImage(const char* a_szReport);
  void ScanDeliverDeviceImage(EDEVSTS a_edevsts, const char* a_szReport);
  void ScanOtherHalfNotification(bool a_blBegin);
  void ScanPush(EDEVSTS a_edevsts);
  bool ScanQueueEntry(EDEVSTS a_edevsts, const char* a_szText1, const char* a_szText2, const int a_aiCounters[4]);
  // Threads an end or a stop left inside a call that never returned: the
  // process keeps their objects until they have ended, and nothing that
  // would reach the device begins meanwhile, in this open or a later one
  // (the refusal is logged with what was refused); at the close, what such
  // a thread may still use is left in place until every thread inside at
  // the close has ended (KeepForThreadsInside).  SetAsideIfLeftBehind hands a
  // thread object with a thread left inside to that record (the pointer is
  // cleared) and tells whether it did; the scan thread's end sets its
  // object aside or deletes it.
  void ScanThreadSetAside(COsThread* a_posthread);
  bool SetAsideIfLeftBehind(COsThread** a_pposthread, const char* a_szWhat);
  // The calibration and diagnostic threads of the process inside a device
  // call refuse the begins too, whether or not a stop left them there.
  bool RefuseWhileThreadInside(const char* a_szWhat);
  // The refusal's log line, naming what was refused and what is inside.
  static void LogRefusal(const char* a_szWhat, const char* a_szInside);
  // Stops a calibration's or the diagnostics' thread with the owners'
  // bound; one inside a call for a session that is over is left behind at
  // once, as nothing it does when the call comes back is waited for.
  static void StopWorker(COsThread* a_posthread, DevWorkerCalls* a_pcalls);
  // Sets the body's worker objects aside as above; whether any thread of
  // the process is still inside.
  bool WorkerLeftInside();
  static void KeepForThreadsInside(CDevDevice* a_pdevdevice, DevImplState* a_pstate);
  // The caller side's steps.  What a caller is told without looking at the
  // queue (DEV_STS_SUCCESS when it looks): the final word of the scan it
  // came too late for, or of a stopped scan it gave up on.
  EDEVSTS OutputSettled();
  // Why a caller that found nothing to take gets nothing now.
  enum DevOutputEmpty { DEV_OUTPUT_WAIT, DEV_OUTPUT_OVER, DEV_OUTPUT_ANSWER };
  DevOutputEmpty OutputWhenEmpty(EDEVSTS* a_pedevsts);
  // Whether the head's sheet is still open and the scan thread may yet
  // decide it.
  bool OutputSheetOpen();
  // The word every caller is told once the scan is over.
  EDEVSTS ScanEndedWord();
  void ScanCallImageAvailable();
  bool ScanIsPreview();
  EDEVSTS ProcessImageError(EDEVSTS a_edevsts, const char* a_szMessage);

  // The image-processing component's debug log read into a log record.
  void GetImagingDebugLog(DeviceLog* a_pdevicelog);

  EDEVSTS ClearDebugLogs();
  void WriteResetLog(COsFile* a_posfile, DeviceLog* a_pdevicelog, unsigned int a_u32Type, const char* a_szHeading);

  // The threads of calibration, diagnostics and the log package stopped
  // before the body goes.
  void StopMaintenanceThreads();
  void EndWorkersSession();
  // The body a maintenance thread runs for, from the thread its procedure
  // is given; null (logged) when there is none.
  static CDevImpl* BodyOfThread(void* a_pvThread, COsThread** a_pposthread);

  // The diagnostic log package (dev_cdevimpl_savelog.cpp).
  EDEVSTS SaveLogBegin(const char* a_szFile, const char* a_szText, bool a_blSaveImages, bool a_blDriverAsks,
                       const char* a_szModelDirectory, bool a_blSkipCreation, bool a_blThreaded);
  bool SaveLogNameAndCollect(bool a_blDriverAsks, const char* a_szModelDirectory);
  static void* SaveLogThreadProc(void* a_pvThread);
  EDEVSTS SaveLogProcess();
  EOSSTS SaveLogProcessCollect(bool a_blCountOnly);
  EOSSTS SaveLogProcessScannerLogs(bool a_blCleanup);
  EOSSTS SaveLogProcessGenerate();
  static EOSSTS PackageLogCallback(OsFilePackageProgress* a_pprogress);
  EOSSTS SaveLogUpdateItemCompleted(unsigned int a_u32Items, unsigned long a_u64Size);
  void SaveLogStartStep(unsigned int a_u32Step);
  bool SaveLogCancelled();
  // A pause of the job that a cancel cuts short; 8 when cancelled.
  EOSSTS SaveLogPause();
  void SaveLogReportStatus(COsXmlTask* a_posxmltask);
  static void DeleteLogFiles(DeviceLog* a_pdevicelog);

  // Calibration and diagnostic threads.
  static void* OsThreadProcCalibrate(void* a_pvThread);
  void CalibrateRunThread(COsThread* a_posthread);
  bool CalibrateWaitForPaper();
  static void* OsThreadProcDiagnostic(void* a_pvThread);
  void DiagnosticRunCycle(COsThread* a_posthread);
  void DiagnosticRunCycle(EDBID a_edbid, int* a_piLast, long long* a_pi64Next, int a_iPeriod);
  void DiagnosticResetSettings();
  void DiagnosticStartCycling();

  DevImplState* m_pstate;
};

#endif
