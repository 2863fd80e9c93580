// The GUI bridge proper: one GUI process, its two channels and three
// threads, the interface lock and the GUI signal event, the message manager
// and the handlers of the commands the GUI sends.
#ifndef DRV_CDRVGUIIMPL_H
#define DRV_CDRVGUIIMPL_H

#include <atomic>
#include <cstdint>
#include <mutex>

#include "drv/drv_cdrvgui.h"
#include "drv/drv_edrvsts.h"
#include "os/os_cossocket.h"

class COsSync;
class COsThread;
class COsXml;
class COsXmlTask;
class CDrvTaskMgr;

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

enum : unsigned int {
  DRV_GUI_REPLY_SIZE = 0x60000,
  DRV_GUI_MESSAGE_SIZE = 2048,
  DRV_GUI_IMAGEREPORT_SIZE = 65536,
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
  std::mutex mutexInterface;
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
  // The commands whose handlers are not part of this bridge yet.
  EOSSTS DispatcherNotBuilt(COsXml* a_posxml, long long a_i64TaskId);

  DrvGuiState* State() { return m_pstate; }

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
  EOSSTS StartEndpoints(char* a_szUiSockets, unsigned long a_u32Size);
  bool WaitForModel(COsThread* a_posthread);
  EOSSTS SpawnGui();
  EOSSTS ConnectChannels(COsThread* a_posthread);
  bool WaitReady(CDrvTaskMgr* a_pdrvtaskmgr, COsThread* a_posthread);
  void SignalGui();
  bool ReaderTakeMessages(CDrvTaskMgr* a_preader, COsThread* a_posthread, size_t* a_pu64Held, unsigned* a_puSlot);
  bool ReaderHandle(const char* a_szMessage, size_t a_u64Length, CDrvTaskMgr* a_preader, unsigned a_uSlot);
  void ReaderLost();
  bool WriterSend(CDrvTaskMgr* a_pwriter, long long* a_pi64Id);
  void SendBlankImageReport();
  void SetAnswerFlags(const char* a_szButton);
  bool ShowsDialog(EDEVMSG a_edevmsg, bool a_blAll, bool a_blWarning, bool a_blError, bool a_blWarmup,
                   bool* a_pblKnown);
  EOSSTS BuildMessageTask(EDEVDLG a_edevdlg, EDEVMSG a_edevmsg, const char* a_szText, int a_iTimeout,
                          EDEVBUTTONS a_edevbuttons, bool a_blAll, bool a_blWarning, bool a_blError,
                          bool a_blWarmup, const void* a_pvInfo, char* a_szTask, unsigned long a_u32Size, bool* a_pblDone);
  EOSSTS PreviewPass(long long a_i64TaskId, bool a_blAcquire);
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

#endif
