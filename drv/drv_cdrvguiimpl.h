// The GUI bridge proper: one GUI process, its two channels and three
// threads, the interface lock and the GUI signal event, the message manager
// and the handlers of the commands the GUI sends.
#ifndef DRV_CDRVGUIIMPL_H
#define DRV_CDRVGUIIMPL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "db/db_def.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "drv/drv_edrvsts.h"
#include "os/os_cossocket.h"

class CDbDatum;
class CStamp;
class DrvGuiReply;
struct DbLookup2;
class COsSync;
class COsThread;
class COsXml;
class COsXmlTask;
class CDrvTaskMgr;
class CDrvChannelPair;

// The start state of a GUI process.
enum : uint32_t {
  DRV_GUISTART_STARTING = 1,
  DRV_GUISTART_CONNECTED = 2,
  DRV_GUISTART_READY = 3,
  DRV_GUISTART_FAILED = 4,
};

// The dialogs that keep a shown mark, in this order.
enum EDRVGUIDIALOGFLAG : int {
  DRV_GUIDIALOG_CALIBRATE = 0,
  DRV_GUIDIALOG_DIAGNOSTIC = 1,
  DRV_GUIDIALOG_SCANNING = 2,
  DRV_GUIDIALOG_POWERUP = 3,
  DRV_GUIDIALOG_DEVICESELECTION = 4,
  DRV_GUIDIALOG_FIRMWAREDOWNLOAD = 5,
  DRV_GUIDIALOG_COUNT = 6,
};

// The kind of a settings report to the GUI.
enum EDRVREPORT : int {
  DRV_REPORT_SINGLE = 1,
  DRV_REPORT_ALL = 2,
  DRV_REPORT_ALLDIFFERENT = 3,
  DRV_REPORT_CHANGES = 4,
};

enum : unsigned int {
  DRV_GUI_REGISTER_IDS = 316,
  DRV_GUI_UNDEFINED_NAMES = 316,
  DRV_GUI_NAME_SIZE = 128,
  DRV_GUI_ALLCAMERA_IDS = 10,
  DRV_GUI_WORK_SIZE = 0x60000,
  DRV_GUI_REPLY_SIZE = 0x60000,
  DRV_GUI_MESSAGE_SIZE = 2048,
  DRV_GUI_IMAGEREPORT_SIZE = 65536,
};

// What a profile command asked for.
struct GuiProfileRequest {
  char szId[512];
  char szText[1024];
  char szFilename[512];
  bool blOption;
};

// The settings the GUI registered: per camera bin the object each report
// uses, the names the driver does not know (row 0 belongs to "get"), and
// the settings reported for every camera.
struct DrvGuiRegistration {
  CDbDatum* apdbdatum[DB_BIN_LAST][DRV_GUI_REGISTER_IDS];
  char aszUndefined[DB_BIN_LAST][DRV_GUI_UNDEFINED_NAMES][DRV_GUI_NAME_SIZE];
  unsigned int au32Undefined[DB_BIN_LAST];
  EDBID aedbidAllCamera[DRV_GUI_ALLCAMERA_IDS + 1];
};

// The state every part of the bridge works on; allocated zeroed with the
// bridge.  Flags that other threads read are atomic.
struct DrvGuiState {
  CDriver* pdriver;
  CDatabase* pdatabase;
  CDev* pdev;
  COsXmlTask* posxmltaskReply;
  std::atomic<bool> ablDialogShown[DRV_GUIDIALOG_COUNT];
  std::atomic<bool> blGuiStopping;
  std::atomic<bool> blScanIdle;
  // The interface lock: held by one thread at a time, recursively.
  void volatile* pvInterfaceLock;
  std::atomic<unsigned long long> u64InterfaceOwner;
  uint32_t u32InterfaceCount;  // written only by the owner
  char szReply[DRV_GUI_REPLY_SIZE];
  char szImageReport[DRV_GUI_IMAGEREPORT_SIZE];
  std::atomic<bool> blScanning;
  std::atomic<bool> blHealthCheckSuspended;
  std::atomic<bool> blDiagnosticInputPending;
  std::atomic<uint32_t> blUpdateSuspended;
  std::atomic<bool> blUiVisible;
  EOSSOCKETTYPE aeSocketType[3];
  std::atomic<bool> blUiReady;
  std::atomic<uint32_t> u32StartState;
  std::atomic<COsSync*> possyncGui;
  // Set when the GUI's channel has broken: a wait for a button gives up.
  std::atomic<bool> blChannelLost;
  // Signalled when the writer's mailbox empties, is lost or the writer
  // becomes ready, so that a sender waits for the event, not a poll.
  std::mutex mutexMailboxChange;
  std::condition_variable cvMailboxChange;
  CDrvTaskMgr* pdrvtaskmgrWriter;
  CDrvTaskMgr* pdrvtaskmgrReader;
  CDrvTaskMgr* pdrvtaskmgrDispatcher;
  COsThread* posthreadStart;
  COsXml* posxmlWork;
  char szGuiPath[512];
  std::atomic<bool> blNoGui;
  std::atomic<bool> blShowUi;
  std::atomic<bool> blModalUi;
  std::atomic<bool> blRequestScanPressed;
  std::atomic<bool> blRequestOkPressed;
  std::atomic<bool> blRequestCancelPressed;
  std::atomic<bool> blAutoColorLearnPressed;
  std::atomic<bool> blRequestPreviewPressed;
  std::atomic<bool> blEcdoCustomLearnPressed;
  std::atomic<bool> blRequestInfoOkPressed;
  std::atomic<bool> blRequestInfoCancelPressed;
  std::atomic<bool> blRequestInfoYesPressed;
  std::atomic<bool> blRequestInfoNoPressed;
  std::atomic<bool> blMessageCount;
  // Held while the preview or a scan cancel builds and sends a reply.
  std::mutex mutexPreviewReply;
  // The order in which the GUI's messages arrived: the reader numbers each
  // one, the ring keeps the number of the task in each slot, the dispatcher
  // notes the number of the task it runs, and a scan cancel the number of
  // the message that carried it.  A cancel that came after a preview's
  // request cancels that preview even when it came before its scan began.
  std::atomic<unsigned long long> u64MessageSeq;
  std::atomic<unsigned long long> au64SlotSeq[DRV_TASKMGR_DOCUMENTS];
  std::atomic<unsigned long long> u64TaskSeq;
  std::atomic<unsigned long long> u64CancelSeq;
  // The command handlers' shared state.
  CStamp* pstamp;
  DrvGuiRegistration registration;
  // Held while the registration is read or replaced: reports are built on
  // the dispatcher, the writer and the host's thread.
  std::recursive_mutex mutexRegistration;
  GuiProfileRequest profilerequest;
  std::atomic<bool> blReportProfileList;
  std::atomic<bool> blPreviewRescan;
  std::atomic<bool> blPreviewRescanAsk;
  // The calibration replies of the dispatcher and the reader take turns.
  std::atomic<bool> blCalibrateReplyBusy;
  char* szWork;  // allocated on first use
  // The change report of a value the GUI set: large, so allocated on first
  // use and kept, and held while one is built and sent.
  std::mutex mutexChangeReport;
  char* szChangeReport;
};

class CDrvGuiImpl {
 public:
  CDrvGuiImpl(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver, const char* a_szGuiPath);
  ~CDrvGuiImpl();
  CDrvGuiImpl(const CDrvGuiImpl&) = delete;
  CDrvGuiImpl& operator=(const CDrvGuiImpl&) = delete;

  // False when the state block or one of its parts could not be made.
  bool IsConstructed() const { return m_blConstructed; }
  EOSSTS Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase);
  // Whoever waits for this GUI's answer gives up: the object is going.
  void ReleaseWaiters();

  bool NoGui();
  bool GetShowUi();
  void SetShowUi(bool a_blShowUi);
  bool GetModalUi();
  void SetModalUi(bool a_blModalUi);
  void SetRequestOkPressed(bool a_blPressed);
  void SuspendHealthCheck();
  void ResumeHealthCheck();
  bool TestSuspendHealthCheck();
  EOSSTS SetModal(int a_iModal);

  // Start and channels.
  static void* GuiActionStartProc(void* a_pvThread);
  EOSSTS GuiActionStart();
  static void* DrvGuiDriverToGuiProc(void* a_pvThread);
  void DrvGuiDriverToGui(COsThread* a_posthread);
  static void* DrvGuiGuiToDriverProc(void* a_pvThread);
  void DrvGuiGuiToDriver(COsThread* a_posthread);
  EOSSTS SendToGui(const char* a_szTask, const char* a_szFile, int a_iLine);
  // Changes the writer's mailbox or ready word and wakes waiting senders.
  void MailboxChange(uint32_t a_u32Mailbox, bool a_blReady);
  bool IsGuiRunning();

  // The interface lock and the GUI signal waits.
  void InterfaceLock(const char* a_szCaller);
  void InterfaceUnlock(const char* a_szCaller);
  EOSSTS WaitForGui(long a_lTimeoutMs);
  EDBINFOBUTTON TestInfoBox(int a_iTimeoutMs);
  void ClearInfoBox(bool a_blClearDialog);

  // The message manager.
  EOSSTS MessageManager(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText, int a_iTimeout,
                        EDEVBUTTONS a_edevbuttons, EDBINFOBUTTON* a_pedbinfobutton, bool a_blDropAnswer = false);
  EOSSTS MessageManagerAndWaitForOk(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText);
  EOSSTS MessageManagerClear(EDEVDLG a_edevdlg);
  EOSSTS MessageManagerUiCreate(EDEVMSG a_edevmsgMode);
  EOSSTS MessageManagerUiDestroy();

  // The command dispatcher and the reply envelope.
  static void* DrvGuiDispatcherProc(void* a_pvThread);
  void DrvGuiDispatcher(COsThread* a_posthread);
  void ProcessTask(COsXml* a_posxml);
  static int TaskBegin(char* a_szReply, unsigned long a_u32Size, long long a_i64TaskId);
  static void CmdStatus(char* a_szReply, unsigned long a_u32Size, EDRVSTS a_edrvsts);
  static void TaskEnd(char* a_szReply, unsigned long a_u32Size);
  void CmdReportImage(char* a_szReply, unsigned long a_u32Size, const char* a_szReportImage);
  EOSSTS CreateUiTaskReportStatus(long long a_i64TaskId, EDRVSTS a_edrvsts);

  // Handlers of the GUI's commands; each answers the GUI itself.
  EOSSTS DispatcherRequestScan(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherRequestPreview(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherRequestPreviewCancel(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherRequestScanCancel(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherRequestOk(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherRequestCancel(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherImageEnd(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDialogCleared(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherMessageCleared(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherUiReady(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherUiVisible(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherCalibrateEnd(COsXml* a_posxml, long long a_i64TaskId);

  // Health checks and status pushes.
  void SendHealthCheck(char* a_szLabel);
  bool WriterHealthCheck(CDrvTaskMgr* a_pwriter, long long* a_pi64Id, int* a_piCountdown);
  void GuiSetState(EGUISTATE a_eguistate);
  EOSSTS SendDispatcherSetValueReportsToGui(long long a_i64TaskId, EDRVREPORT a_edrvreport, CDbDatum* a_pdbdatum,
                                            char* a_szOut, unsigned long a_u32Size);
  void UpdateValues();

  // Setting reports; each appends to the reply it is given.
  EOSSTS CmdReportValues(DrvGuiReply* a_preply, EDRVREPORT a_edrvreport, CDbDatum* a_pdbdatum, bool a_blCurrentBinOnly);
  EOSSTS CreateReportValuesEnum(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2);
  void CmdReportContainers(DrvGuiReply* a_preply, EDRVREPORT a_edrvreport, CDbDatum* a_pdbdatum);
  void CmdReportAccesses(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, bool a_blCurrentBinOnly);
  void CmdReportUndefines(DrvGuiReply* a_preply);
  void CmdReportWindows(DrvGuiReply* a_preply);
  void CmdReportAllCameraWindowValues(DrvGuiReply* a_preply, EDBID a_edbid);
  void CmdReportValuesMag(DrvGuiReply* a_preply);
  void CmdReportLog(DrvGuiReply* a_preply);
  EOSSTS TaskGet(long long a_i64TaskId, char* a_szOut, unsigned long a_u32Size);
  EOSSTS TaskGetValues(long long a_i64TaskId);
  // The full report built into a reply of the caller's.
  void BuildTaskGet(DrvGuiReply* a_preply, long long a_i64TaskId);
  void CmdReportProfile(DrvGuiReply* a_preply);
  void CmdReportProfileItem(DrvGuiReply* a_preply);
  void CmdReportSorter(DrvGuiReply* a_preply, int a_iReportType, const char* a_szXml);
  void CmdReportDebug(DrvGuiReply* a_preply);
  EOSSTS TaskSorter(long long a_i64TaskId);

  // Registration and queries.
  EOSSTS DispatcherRegister(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGet(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetRegistered(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetValuesRegistered(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetValues(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetAllCameraWindowValues(COsXml* a_posxml, long long a_i64TaskId);

  // Setting a value, and the preview it may ask for.
  EOSSTS DispatcherSetValue(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherSet(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatchSetValueSubCommand(const char* a_szLexicon, COsXml* a_posxml);
  int ShowPreviewRescanMessage();
  EOSSTS DispatcherUpdateSuspend(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherUpdateResume(COsXml* a_posxml, long long a_i64TaskId);

  // Value lists, windows and stamps.
  EOSSTS DispatcherSetValueList(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS SetValueLexicon(CDbDatum* a_pdbdatum, const char* a_szValue);
  EOSSTS DispatcherWindowAdd(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherWindowDelete(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherStampTextRemember(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherStampTextRestore(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherStampGraphicAdd(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherStampGraphicDelete(COsXml* a_posxml, long long a_i64TaskId);

  // Profiles, sorter, queries, simulation and debug.
  EOSSTS DispatchProfile(COsXml* a_posxml);
  EOSSTS DispatcherCreate(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDestroy(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherRename(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherReset(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherImport(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherExport(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherSortmgrSend(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherQuerySupport(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetAllVersions(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetLogDirectory(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherReportVersionUser(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherGetLabels(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherSetSimulation(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherQuerySimulation(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherSetDebug(COsXml* a_posxml, long long a_i64TaskId);

  // Device operations.
  EOSSTS DispatcherCalibrateBegin(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherCalibrateRun(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherCalibrateReset(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDiagnosticBegin(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDiagnosticRun(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDiagnosticEnd(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDownloadBegin(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDownloadRun(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherDownloadEnd(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherResetScanner(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherClearLog(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherPassThroughZibro(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherAutoColorLearn(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherEcdoCustomLearnVariability(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherEcdoCustomBegin(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatcherEcdoCustomEnd(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS DispatchEcdoCustom(COsXml* a_posxml, long long a_i64TaskId);
  EOSSTS CreateEcdoCustomTask(const char* a_szAnswer, long long a_i64TaskId, DrvGuiReply* a_preply);
  EOSSTS SendEcdoCustomTask(EDBID_FIRMWARE a_edbidfirmware, const char* a_szCommand, const char* a_szContent,
                            long long a_i64TaskId, DrvGuiReply* a_preply);

  DrvGuiState* State() { return m_pstate; }
  // The reply buffer of the dispatcher's handlers, and its sending.
  DrvGuiReply Reply();
  EOSSTS SendReply(const DrvGuiReply& a_reply);
  void RequestPreviewRescan();

 private:
  void MakeParts();
  void ChooseSocketTypes();
  EOSSTS ActionStart();
  EOSSTS ActionStop();
  EOSSTS ActionMainEnableDs(CDrvGuiBase* a_pdrvguibase);
  EOSSTS MissingRecord();
  void StopChannelThreads();
  void CancelChannelWaits();
  void FailStart(COsThread* a_posthread);
  EOSSTS SpawnGui();
  // The two channels of the GUI, as the shared start and reader see them.
  CDrvChannelPair Channels() const;
  void SignalGui();
  // Marks the calling thread as one of this bridge's own channel threads,
  // which run the GUI's commands and so never wait for the GUI.
  void MarkOwnThread();
  bool OnOwnThread() const;
  bool ReaderHandle(const char* a_szMessage, size_t a_u64Length, CDrvTaskMgr* a_preader, unsigned a_uSlot);
  void ReaderLost();
  bool WriterSend(CDrvTaskMgr* a_pwriter, long long* a_pi64Id);
  void SendBlankImageReport();
  CDbDatum* RegisteredIn(int a_iRow, int a_iId);
  bool InCurrentView(CDbDatum* a_pdbdatum, EDBBIN a_edbbinCurrent);
  bool ReportedChange(CDbDatum* a_pdbdatum, EDBBIN a_edbbinCurrent, bool a_blCurrentBinOnly);
  EOSSTS AddValueEntry(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, DbLookup2* a_pdblookup2);
  bool AddContainer(DrvGuiReply* a_preply, CDbDatum* a_pdbdatum, EDRVREPORT a_edrvreport);
  void AddUndefined(int a_iRow, const char* a_szName);
  EOSSTS SetValueWrite(CDbDatum* a_pdbdatum, long long a_i64TaskId, const char* a_szValue, bool a_blSubCommand,
                       int a_iCroppingMode);
  void ApplyPreviewRules(CDbDatum* a_pdbdatum, int a_iNewValue);
  EOSSTS SetValueError(CDbDatum* a_pdbdatum, long long a_i64TaskId, EDRVSTS a_edrvsts, int a_iCroppingMode);
  EOSSTS SetValueProfile(const char* a_szName, long long a_i64TaskId);
  EOSSTS CalibrateAnswer(long long a_i64TaskId, EDRVSTS a_edrvsts, bool a_blMagnification);
  EOSSTS DeviceStatusAnswer(long long a_i64TaskId, EDEVSTS a_edevsts);
  char* WorkBuffer();

  void SetAnswerFlags(const char* a_szButton);
  bool ShowsDialog(EDEVMSG a_edevmsg, bool a_blAll, bool a_blWarning, bool a_blError, bool a_blWarmup,
                   bool* a_pblKnown);
  EOSSTS BuildMessageTask(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText, int a_iTimeout,
                          EDEVBUTTONS a_edevbuttons, bool a_blAll, bool a_blWarning, bool a_blError,
                          bool a_blWarmup, const void* a_pvInfo, char* a_szTask, unsigned long a_u32Size, bool* a_pblDone);
  EOSSTS PreviewPass(long long a_i64TaskId, bool a_blAcquire, unsigned long long a_u64RequestSeq);
  // Whether the preview asked for by the message of that number is to
  // stop: a cancel came after it, or the GUI is stopping.
  bool PreviewCancelled(unsigned long long a_u64RequestSeq);
  void PreviewAnswer(long long a_i64TaskId, EDRVSTS a_edrvsts, const char* a_szReportImage);
  void PreviewBlankAndAnswer(long long a_i64TaskId, EDRVSTS a_edrvsts);
  void PreviewScanEnding(bool a_blImageSent, bool a_blAcquire);
  bool PreviewSkipsImage();
  void ImageEndNow(long long a_i64TaskId);

  DrvGuiState* m_pstate = nullptr;
  bool m_blConstructed = false;
  // An image end that waits for the running preview to finish.
  bool m_blImageEndPending = false;
  long long m_i64ImageEndId = 0;
};

// A record of the dispatcher's table: a command name and its handler.
typedef EOSSTS (*DrvGuiDispatcherDelegate)(CDrvGuiImpl* a_pdrvguiimpl, COsXml* a_posxml, long long a_i64TaskId);
struct DrvGuiDispatcherRow {
  const char* szCommand;
  DrvGuiDispatcherDelegate pfnDelegate;
};
// The sorted table and its size; the look-up of a command by name.
extern DrvGuiDispatcherRow s_drvdispatchertable[];
extern const unsigned int g_u32DrvDispatcherTableSize;
const DrvGuiDispatcherRow* DrvDispatcherTableFind(const char* a_szCommand);
const char* DrvGuiStatusWord(EDRVSTS a_edrvsts);
// The writer's idle wait in milliseconds; resets the unknown scan source's
// countdown outside a scan (the writer counts it down during one).
int DrvGuiIdleInterval(bool a_blScanning, CDatabase* a_pdatabase, int* a_piCountdown);
// The text the device layer left in a device-log record, bounded by its size.
std::string DrvGuiLogText(const DeviceLog* a_plog);
// The camera bin of the current window: 2 to 5.
EDBBIN DrvGuiCurrentCameraBin(CDatabase* a_pdatabase);
// Fetches the log the log setting selects into the driver's device-log
// record; true when the device gave it.
bool DrvGuiFetchLog(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver);
// The content of the first child named a_szName of the current element
// (the last one when a_blLast), emptied first; false when there is none.
bool DrvGuiChildContent(COsXml* a_posxml, const char* a_szName, char* a_szValue, int a_iSize, bool a_blLast);

#endif
