// The driver assistant's body: one assistpanel process started per scan at
// most, its two one-way channels served by a writer, a reader and a
// dispatcher thread, the ready wait, the close at scan end, and the show
// protocol by which it is offered the entries of a user-action episode.
#ifndef DRV_CDRVASSISTANTIMPL_H
#define DRV_CDRVASSISTANTIMPL_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "drv/drv_cdrvassistant.h"
#include "os/os_cossocket.h"
#include "os/os_cosxml.h"

class COsSync;
class COsThread;
class CDrvTaskMgr;
class CDrvChannelPair;

enum EDRVASSISTANTSHOWSTATE : uint32_t {
  DRVASSISTANT_SHOWSTATE_UNDEFINED = 0,
  DRVASSISTANT_SHOWSTATE_SHOWBEGIN = 1,
  DRVASSISTANT_SHOWSTATE_SHOWIMAGE = 2,
  DRVASSISTANT_SHOWSTATE_SHOWEND = 3,
  DRVASSISTANT_SHOWSTATE_USERACTION = 4,
  DRVASSISTANT_SHOWSTATE_USERACTIONPENDING = 5,
  DRVASSISTANT_SHOWSTATE_LAST = 6,
};

// The load state of the assistant process.
enum : uint32_t {
  DRVASSISTANT_LOAD_NONE = 0,
  DRVASSISTANT_LOAD_STARTING = 1,
  DRVASSISTANT_LOAD_RUNNING = 2,
  DRVASSISTANT_LOAD_FAILED = 4,
};

// What the mailbox did with a text.
enum : int {
  DRVASSISTANT_SEND_DONE = 0,     // sent, or dropped because no assistant runs
  DRVASSISTANT_SEND_REFUSED = 1,  // the channel is lost or the text does not fit
};

const char* DrvAssistantShowStateName(uint32_t a_u32ShowState);

// The points around the user's decision where a test may hold a thread, to
// force an order between the scan thread and the channel threads that the
// timing of a real assistant leaves open.  No hook is set outside tests.
enum EDRVASSISTANTHOOK : int {
  DRVASSISTANT_HOOK_ASKING = 0,    // scan thread: a request found the show open, the decision is asked next
  DRVASSISTANT_HOOK_ASKED = 1,     // scan thread: the decision is asked for, its request is delivered next
  DRVASSISTANT_HOOK_REFUSED = 2,   // scan thread: the request could not be delivered and was answered alone
  DRVASSISTANT_HOOK_GONE = 3,      // a channel thread: the assistant has gone, the decision is taken next
  DRVASSISTANT_HOOK_GONEDONE = 4,  // a channel thread: the assistant's going is handled
};

class CDrvAssistantImpl {
 public:
  CDrvAssistantImpl(CDatabase* a_pdatabase, CDriver* a_pdriver, const char* a_szPath);
  ~CDrvAssistantImpl();
  CDrvAssistantImpl(const CDrvAssistantImpl&) = delete;
  CDrvAssistantImpl& operator=(const CDrvAssistantImpl&) = delete;

  // False when a record or the start thread could not be made.
  bool IsConstructed() const { return m_blConstructed; }
  int Action(EDRVASSISTANTACTION a_edrvassistantaction, CDrvAssistantAction* a_pdrvassistantaction);

  // The process and its channels.
  static void* DrvAssistantActionStartProc(void* a_pvThread);
  EOSSTS DrvAssistantActionStart();
  static void* DrvAssistantDispatcherProc(void* a_pvThread);
  static void* DrvAssistantDriverToAssistantProc(void* a_pvThread);
  static void* DrvAssistantAssistantToDriverProc(void* a_pvThread);
  int SendToDrvAssistant(const char* a_szText, const char* a_szFile, int a_iLine);
  int WaitForDrvAssistant(long a_lTimeoutMs);
  bool IsDrvAssistantRunning();
  void InterfaceLock(const char* a_szCaller);
  void InterfaceUnlock(const char* a_szCaller);
  bool NoDrvAssistant() const { return m_blNotRunning; }
  void SuspendHealthCheck() { m_blHealthCheckSuspended = true; }
  void ResumeHealthCheck() { m_blHealthCheckSuspended = false; }
  bool TestSuspendHealthCheck() const { return m_blHealthCheckSuspended; }
  bool GetShowUi() const { return m_blShowUi; }
  bool GetModalUi() const { return m_blModalUi; }
  uint32_t GetShowState() const { return m_u32ShowState; }
  uint32_t GetLoadState() const { return m_u32LoadState; }
  bool IsReady() const { return m_blReady; }
  // The model's installed profile folder as the start composed it; empty
  // before the spawn.
  const char* GetProfileFolder() const { return m_szProfileFolder; }

  // The handlers of the assistant's tasks, on the dispatcher thread.
  EOSSTS EnterTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTask(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskImageend(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskImageendImagefilename(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskReportinterfaceopen(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportinterfaceopen(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportinterfaceopenGetlabels(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportinterfaceopenGetlabelsLabels(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskReportsessionbegin(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskUserinput(OsXmlCallback* a_posxmlcallback);
  EOSSTS EnterTaskUserinputUseraction(OsXmlCallback* a_posxmlcallback);
  EOSSTS ExitTaskUserinput(OsXmlCallback* a_posxmlcallback);

  // The same handlers as the template dispatcher finds them by name.
  static OS_EXPORT EOSSTS CDrvAssistantImpl_EnterTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_ExitTask(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_EnterTaskImageend(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_EnterTaskImageendImagefilename(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_EnterTaskReportinterfaceopen(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_ExitTaskReportinterfaceopen(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_ExitTaskReportinterfaceopenGetlabels(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_ExitTaskReportinterfaceopenGetlabelsLabels(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_ExitTaskReportsessionbegin(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_EnterTaskUserinput(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_EnterTaskUserinputUseraction(OsXmlCallback* a_posxmlcallback);
  static OS_EXPORT EOSSTS CDrvAssistantImpl_ExitTaskUserinput(OsXmlCallback* a_posxmlcallback);

  // The callback template of the assistant's tasks.
  static const char s_szDispatch[];

  // The test hook, called at each point with the body; null lets every
  // thread run on.
  using Hook = void (*)(CDrvAssistantImpl* a_pdrvassistantimpl, EDRVASSISTANTHOOK a_ehook);
  static void SetHook(Hook a_pfnHook) { s_pfnHook = a_pfnHook; }
  // Whether the writer has lost the channel: every send is refused since.
  bool IsChannelLost() const;

 private:
  // Start and close.
  EOSSTS StartThread();
  bool CreateReadyEvent();
  // The two channels of the assistant, as the shared start and reader see
  // them.
  CDrvChannelPair Channels() const;
  void ComposeProfileFolder(const char* a_szModel);
  EOSSTS FailStart();
  void Close();
  void CancelSelects();
  void SignalReadyEvent();
  // The channel threads.
  void DriverToAssistant(COsThread* a_posthread);
  bool WriterSend(CDrvTaskMgr* a_pwriter, long long* a_pi64Id);
  bool WriterHealthCheck(CDrvTaskMgr* a_pwriter, long long* a_pi64Id);
  void AssistantToDriver(COsThread* a_posthread);
  bool PrepareRing(CDrvTaskMgr* a_preader);
  bool ReaderLoad(const char* a_szTask, size_t a_u64Length, unsigned a_uSlot);
  void Dispatcher(COsThread* a_posthread);
  // The show protocol.
  int UserAction(CDrvAssistantAction* a_pdrvassistantaction, char* a_szTask);
  int StartFromUserAction();
  int Show(CDrvAssistantAction* a_pdrvassistantaction, char* a_szTask);
  int SendOrAnswer(const char* a_szTask, int a_iComposed, CDrvAssistantAction* a_pdrvassistantaction);
  int AskDecision(const char* a_szAction, char* a_szTask, CDrvAssistantAction* a_pdrvassistantaction);
  void AtHook(EDRVASSISTANTHOOK a_ehook);
  bool Deliver(const char* a_szTask, int a_iComposed);
  void SendReply(const char* a_szId, unsigned long a_u32Size, const char* a_szStatus = "success");
  void SendSessionBegin();
  bool AppendLabel(const char* a_szFormat, const char* a_szName, const char* a_szText);
  void Push(bool a_blOutput, EDEVSTS a_edevsts, const char* a_szText);
  // Takes the pending decision from one state into USERACTION; false when
  // another thread has taken it.  Every road that decides takes it here
  // first: the assistant's answer, its going and the answer alone of a
  // request it could not be given.
  bool TakeDecision(uint32_t a_u32From);
  // The assistant is gone: a decision it was asked for is answered with
  // the action the scanner proposed, so that the scan goes on.
  void AssistantGone();

  CDriver* m_pdriver;
  CDatabase* m_pdatabase;
  std::atomic<bool> m_blClosing{false};
  // The interface lock: the mutex is held by the owner for all its levels.
  std::mutex m_mutexInterface;
  uint32_t m_u32InterfaceCount = 0;  // written only by the owner
  std::atomic<unsigned long long> m_u64InterfaceOwner{0};
  std::atomic<bool> m_blHealthCheckSuspended{false};
  std::atomic<bool> m_blInterfaceOpened{false};
  EOSSOCKETTYPE m_eDrvToAssistant = OS_SOCKETTYPE_TCP;
  EOSSOCKETTYPE m_eAssistantToDriver = OS_SOCKETTYPE_TCP;
  std::atomic<bool> m_blStarted{false};
  std::atomic<bool> m_blReady{false};
  std::atomic<uint32_t> m_u32LoadState{DRVASSISTANT_LOAD_NONE};
  std::atomic<COsSync*> m_possyncReady{nullptr};
  // Waits inside WaitForDrvAssistant: the event stays until they have left.
  std::atomic<int> m_iReadyWaiters{0};
  // Set first by the destructor: a waiter for the ready report gives up.
  std::atomic<bool> m_blGoing{false};
  // The writer tells a waiting sender that the mailbox has emptied.
  std::mutex m_mutexMailboxState;
  std::condition_variable m_cvMailbox;
  void MailboxChanged(uint32_t a_u32Mailbox);
  CDrvTaskMgr* m_pdrvtaskmgrWriter = nullptr;
  CDrvTaskMgr* m_pdrvtaskmgrReader = nullptr;
  CDrvTaskMgr* m_pdrvtaskmgrDispatcher = nullptr;
  COsThread* m_posthreadStart = nullptr;
  char m_szPath[512] = "";
  // Written by the start thread before the spawn, read after the start.
  char m_szProfileFolder[512] = "";
  std::atomic<bool> m_blNotRunning{true};
  bool m_blShowUi = false;
  bool m_blModalUi = false;
  std::atomic<uint32_t> m_u32ShowState{DRVASSISTANT_SHOWSTATE_UNDEFINED};
  char* m_szLabels = nullptr;
  // The action the scanner proposed in the request last sent; written by
  // the scan thread before the show state becomes USERACTIONPENDING.
  std::string m_szProposed;
  bool m_blConstructed = false;
  static std::atomic<Hook> s_pfnHook;
};

#endif
