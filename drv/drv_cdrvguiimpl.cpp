// The GUI object: its construction and destruction, the switch over the
// actions, and the start and stop of the GUI process.
#include "drv/drv_cdrvguiimpl.h"

#include <new>

#include "db/db_cdatabase.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "drv/drv_cstamp.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cossocket.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// The limit for each thread's stop, not for all of them together.
const unsigned long kThreadStopMs = 70000;
// How long ActionStop watches for the reader thread to end after "uiexit".
const int kStopExitWaitMs = 3000;
// The time a start still under way gets to go on while the interface lock is released.
const int kStoppingPauseMs = 5000;
// A GUI that does not leave on "uiexit" is asked to end, then killed.
const int kChildStopMs = 5000;

// Carries both placeholders; its reply number is all zeros, as it answers no task of the GUI.
const char kUiExit[] =
    "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n\t<uiexit>\n\t</"
    "uiexit>\n</task>";

// The cast is unchecked. It holds because Action has already compared the record's own action with
// the requested one and has refused missing records where one is needed.
int RecordValue(CDrvGuiBase* a_pdrvguibase) { return static_cast<CDrvGuiValue*>(a_pdrvguibase)->iValue; }

// The actions that take a record.
bool TakesRecord(EDRVGUIACTION a_e) {
  // DRV_GUIACTION_MAINENABLEDS is listed although Action lets it pass without a record: whether it
  // needs one depends on the GUI being in use, which ActionMainEnableDs decides.
  switch (a_e) {
    case DRV_GUIACTION_INTERFACELOCK:
    case DRV_GUIACTION_INTERFACEUNLOCK:
    case DRV_GUIACTION_MAINENABLEDS:
    case DRV_GUIACTION_MESSAGEMANAGER:
    case DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK:
    case DRV_GUIACTION_MESSAGEMANAGERCLEAR:
    case DRV_GUIACTION_MESSAGEMANAGERUICREATE:
    case DRV_GUIACTION_SETMODAL:
    case DRV_GUIACTION_SETREQUESTOKPRESSED:
    case DRV_GUIACTION_SETSHOWUI:
    case DRV_GUIACTION_SETSTATE:
    case DRV_GUIACTION_SETUIVISIBLE:
    case DRV_GUIACTION_TESTINFOBOX:
      return true;
    default:
      return false;
  }
}

// Gives a yes or no as a status, so OS_STS_FAIL from a query action means "no" and not that
// something went wrong.
EOSSTS Flag(bool a_bl) { return a_bl ? OS_STS_SUCCESS : OS_STS_FAIL; }

}  // namespace

// A constructor cannot return an error, so success shows only in m_blConstructed, which MakeParts
// sets as its last step. Until then Action refuses every request.
CDrvGuiImpl::CDrvGuiImpl(CDatabase* a_pdatabase, CDev* a_pdev, CDriver* a_pdriver, const char* a_szGuiPath) {
  m_pstate = new (std::nothrow) DrvGuiState();
  if (!m_pstate) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  DrvGuiState* st = m_pstate;
  st->pdriver = a_pdriver;
  st->pdatabase = a_pdatabase;
  st->pdev = a_pdev;
  // A null path is stored as an empty text.
  COsString::SStrCpy(st->szGuiPath, sizeof st->szGuiPath, a_szGuiPath ? a_szGuiPath : "");
  MakeParts();
}

// Makes the parts in stages and returns at the first failure. What was made by then stays in the
// state, and the destructor releases it, which is why the destructor tests its pointers.
void CDrvGuiImpl::MakeParts() {
  DrvGuiState* st = m_pstate;
  for (CDrvTaskMgr** mgr : {&st->pdrvtaskmgrWriter, &st->pdrvtaskmgrReader, &st->pdrvtaskmgrDispatcher}) {
    *mgr = OsMemNew(CDrvTaskMgr);
    if (!*mgr || !(*mgr)->MakeDocuments()) {
      OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
      return;
    }
  }
  st->posthreadStart = OsMemNew(COsThread);
  // Each part is made only if the one before it exists, so a failure anywhere leaves pstamp null
  // and the single test below covers all four. This relies on pointers not yet set being null.
  if (st->posthreadStart) st->posxmlWork = OsMemNew(COsXml);
  if (st->posxmlWork) st->posxmltaskReply = OsMemNew(COsXmlTask, nullptr, DRV_GUI_REPLY_SIZE);
  if (st->posxmltaskReply) st->pstamp = OsMemNew(CStamp, st->pdatabase);
  if (!st->pstamp) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return;
  }
  // Runs only after all three managers and the shared parts exist, so a failure here can no longer
  // leave a manager pointer null.
  for (CDrvTaskMgr* mgr : {st->pdrvtaskmgrWriter, st->pdrvtaskmgrReader, st->pdrvtaskmgrDispatcher}) {
    if (!mgr->MakeThreadAndEndpoint()) {
      OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
      return;
    }
  }
  // A new object counts as having no GUI until ActionStart, so a stop before any start returns at
  // once.
  st->blNoGui = true;
  st->blScanIdle = true;
  ChooseSocketTypes();
  // Must stay last: this is what opens Action to callers.
  m_blConstructed = true;
}

// Picks the direction of the three channels: entries 0 and 2 write and entry 1 reads. TCP uses one
// type for all three, while message queues and shared memory have separate types for each
// direction.
void CDrvGuiImpl::ChooseSocketTypes() {
  EOSSOCKETTYPE* types = m_pstate->aeSocketType;
  const EOSSOCKETTYPE preferred = COsSocket::GetPreferredSocketType();
  if (preferred == OS_SOCKETTYPE_TCP) {
    types[0] = types[1] = types[2] = OS_SOCKETTYPE_TCP;
    return;
  }
  // The range test relies on the message queue types being neighbours in the enumeration, as the
  // one for shared memory below does.
  if (preferred >= OS_SOCKETTYPE_MESSAGEQUEUE_READONLY && preferred <= OS_SOCKETTYPE_MESSAGEQUEUE) {
    types[0] = types[2] = OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY;
    types[1] = OS_SOCKETTYPE_MESSAGEQUEUE_READONLY;
    return;
  }
  // An unknown type is only logged; the function then goes on with shared memory.
  if (preferred < OS_SOCKETTYPE_SHAREDMEMORY_READONLY || preferred > OS_SOCKETTYPE_SHAREDMEMORY)
    OSLOG(OS_LOG_PROGRAM, "Unrecognized gui socket...%d", (int)preferred);
  types[0] = types[2] = OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY;
  types[1] = OS_SOCKETTYPE_SHAREDMEMORY_READONLY;
}

// Takes things down in order of use: the waits are cancelled so that blocked threads can leave,
// the threads are stopped, then the child process, and only after that are the sockets closed and
// the parts deleted. Deleting earlier would pull objects from under running threads.
CDrvGuiImpl::~CDrvGuiImpl() {
  DrvGuiState* st = m_pstate;
  if (!st) return;
  CancelChannelWaits();
  StopChannelThreads();
  if (st->posthreadStart) st->posthreadStart->Stop(false, kThreadStopMs);
  if (st->pdrvtaskmgrWriter && st->pdrvtaskmgrWriter->posthread) st->pdrvtaskmgrWriter->posthread->SpawnStop(kChildStopMs);
  for (CDrvTaskMgr* mgr : {st->pdrvtaskmgrWriter, st->pdrvtaskmgrReader}) {
    if (mgr && mgr->possocket) mgr->possocket->Close(false);
  }
  OsMemDelete(st->posxmlWork);
  if (st->szWork) OsMemFree(st->szWork);
  if (st->szChangeReport) OsMemFree(st->szChangeReport);
  OsMemDelete(st->posxmltaskReply);
  OsMemDelete(st->pstamp);
  OsMemDelete(st->posthreadStart);
  OsMemDelete(st->pdrvtaskmgrWriter);
  OsMemDelete(st->pdrvtaskmgrReader);
  OsMemDelete(st->pdrvtaskmgrDispatcher);
  // Taken out of the state in one atomic step, so that a later SignalGui finds null instead of the
  // old event.
  COsSync* event = st->possyncGui.exchange(nullptr);
  if (event) {
    event->EventSet();
    OsMemDelete(event);
  }
  delete st;
  m_pstate = nullptr;
}

// Ends waits on the sockets, which a stop request alone might not interrupt; it therefore comes
// before StopChannelThreads. Managers may be missing after a failed construction.
void CDrvGuiImpl::CancelChannelWaits() {
  DrvGuiState* st = m_pstate;
  for (CDrvTaskMgr* mgr : {st->pdrvtaskmgrWriter, st->pdrvtaskmgrReader, st->pdrvtaskmgrDispatcher}) {
    if (mgr && mgr->possocket) mgr->possocket->CancelSelect();
  }
}

// The dispatcher, the writer and the reader, in this order.
void CDrvGuiImpl::StopChannelThreads() {
  DrvGuiState* st = m_pstate;
  for (CDrvTaskMgr* mgr : {st->pdrvtaskmgrDispatcher, st->pdrvtaskmgrWriter, st->pdrvtaskmgrReader}) {
    if (mgr && mgr->possocket && mgr->posthread) mgr->posthread->Stop(false, kThreadStopMs);
  }
}

// Besides refusing the request, this marks the start as failed, so a caller's missing record also
// changes the start state.
EOSSTS CDrvGuiImpl::MissingRecord() {
  OSLOG(OS_LOG_PROGRAM, "a_pdrvguibase is null...");
  m_pstate->u32StartState = DRV_GUISTART_FAILED;
  return OS_STS_FAIL;
}

// The single entry for all actions. The checks come before the switch, so its cases can cast the
// record and read it without testing again.
EOSSTS CDrvGuiImpl::Action(EDRVGUIACTION a_edrvguiaction, CDrvGuiBase* a_pdrvguibase) {
  OS_BODY_OR_RETURN(m_blConstructed, OS_LOG_PROGRAM, "m_pdrvguiimpl is null...", OS_STS_FAIL);
  // The record names the action it was made for. A mismatch would make the casts below read the
  // wrong type.
  if (a_pdrvguibase && a_pdrvguibase->edrvguiaction != a_edrvguiaction) {
    OSLOG(OS_LOG_PROGRAM, "Bad CDrvGuiBase...%d != %d", (int)a_pdrvguibase->edrvguiaction, (int)a_edrvguiaction);
    return OS_STS_FAIL;
  }
  // Refuses both ends of the enumeration and the one value in between that cannot be requested.
  if (a_edrvguiaction >= DRV_GUIACTION_LAST || a_edrvguiaction <= DRV_GUIACTION_UNDEFINED ||
      a_edrvguiaction == DRV_GUIACTION_DISPLAYMESSAGEMANAGER) {
    OSLOG(OS_LOG_PROGRAM, "Unrecognized a_edrvguiaction...%d", (int)a_edrvguiaction);
    return OS_STS_FAIL;
  }
  if (TakesRecord(a_edrvguiaction) && !a_pdrvguibase && a_edrvguiaction != DRV_GUIACTION_MAINENABLEDS)
    return MissingRecord();
  DrvGuiState* st = m_pstate;
  switch (a_edrvguiaction) {
    case DRV_GUIACTION_AUTOCOLORLEARN:
      return st->pdriver ? (EOSSTS)st->pdriver->AutoColorLearn() : OS_STS_FAIL;
    case DRV_GUIACTION_ECDOCUSTOMLEARN:
      return st->pdriver ? (EOSSTS)st->pdriver->EcdoCustomLearn() : OS_STS_FAIL;
    case DRV_GUIACTION_ECDOCUSTOMLEARNPRESSED:
      return Flag(st->blEcdoCustomLearnPressed);
    case DRV_GUIACTION_GETMESSAGECOUNT:
      return Flag(st->blMessageCount);
    case DRV_GUIACTION_GETSHOWUI:
      return Flag(st->blShowUi);
    case DRV_GUIACTION_GETUIVISIBLE:
      return Flag(st->blUiVisible);
    case DRV_GUIACTION_INTERFACELOCK:
      // Returns with the lock held; the caller gives it back through
      // DRV_GUIACTION_INTERFACEUNLOCK.
      InterfaceLock(static_cast<CDrvGuiInterfaceLock*>(a_pdrvguibase)->szCaller);
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_INTERFACEUNLOCK:
      InterfaceUnlock(static_cast<CDrvGuiInterfaceUnlock*>(a_pdrvguibase)->szCaller);
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_ISGUIRUNNING:
      return Flag(IsGuiRunning());
    case DRV_GUIACTION_MAINENABLEDS:
      return ActionMainEnableDs(a_pdrvguibase);
    case DRV_GUIACTION_MESSAGEMANAGER: {
      CDrvGuiMessageManager* r = static_cast<CDrvGuiMessageManager*>(a_pdrvguibase);
      // A button record takes precedence: the plain info button flag is passed on as true only
      // when there is no such record.
      return MessageManager(r->edevdlg, r->edevmsg, r->szText, r->iTimeout, r->edevbuttons, r->pedbinfobutton,
                            !r->pedbinfobutton && r->blInfoButton);
    }
    case DRV_GUIACTION_MESSAGEMANAGERANDWAITFOROK: {
      CDrvGuiMessageManagerAndWaitForOk* r = static_cast<CDrvGuiMessageManagerAndWaitForOk*>(a_pdrvguibase);
      return MessageManagerAndWaitForOk(r->edevdlg, r->edevmsg, r->szText);
    }
    case DRV_GUIACTION_MESSAGEMANAGERCLEAR:
      return MessageManagerClear((EDEVDLG)RecordValue(a_pdrvguibase));
    case DRV_GUIACTION_MESSAGEMANAGERUICREATE:
      return MessageManagerUiCreate((EDEVMSG)RecordValue(a_pdrvguibase));
    case DRV_GUIACTION_MESSAGEMANAGERUIDESTROY:
      return MessageManagerUiDestroy();
    case DRV_GUIACTION_NOGUI:
      return Flag(st->blNoGui);
    case DRV_GUIACTION_REQUESTCANCELPRESSED:
      return Flag(st->blRequestCancelPressed);
    case DRV_GUIACTION_RESETFLAGS:
      // Returns the flags to the state between scans. blScanIdle is the one set to true, since it
      // states the opposite of blScanning.
      st->blRequestScanPressed = false;
      st->blRequestOkPressed = false;
      st->blRequestCancelPressed = false;
      st->blRequestPreviewPressed = false;
      st->blScanning = false;
      st->blMessageCount = false;
      st->blScanIdle = true;
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_SETMESSAGECOUNT:
      st->blMessageCount = true;
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_SETMODAL:
      return SetModal(RecordValue(a_pdrvguibase));
    case DRV_GUIACTION_SETREQUESTOKPRESSED:
      SetRequestOkPressed(RecordValue(a_pdrvguibase) != 0);
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_SETSHOWUI:
      SetShowUi(RecordValue(a_pdrvguibase) != 0);
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_SETSTATE:
      GuiSetState((EGUISTATE)RecordValue(a_pdrvguibase));
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_UPDATEVALUES:
      UpdateValues();
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_SETUIVISIBLE:
      st->blUiVisible = RecordValue(a_pdrvguibase) != 0;
      return OS_STS_SUCCESS;
    case DRV_GUIACTION_START:
      return ActionStart();
    case DRV_GUIACTION_STOP:
      return ActionStop();
    case DRV_GUIACTION_TESTINFOBOX:
      TestInfoBox(RecordValue(a_pdrvguibase));
      return OS_STS_SUCCESS;
    default:
      // Catches values inside the range that have no case above.
      OSLOG(OS_LOG_PROGRAM, "Unrecognized a_edrvguiaction...%d", (int)a_edrvguiaction);
      return OS_STS_FAIL;
  }
}

// Either shows the GUI or scans right away. Without a GUI the record is not read and may be null.
// With one, a non-zero value remembers the database settings and opens the GUI, and the scan is
// not begun here; zero falls through to the direct scan.
EOSSTS CDrvGuiImpl::ActionMainEnableDs(CDrvGuiBase* a_pdrvguibase) {
  DrvGuiState* st = m_pstate;
  if (!st->blNoGui) {
    if (!a_pdrvguibase) return MissingRecord();
    if (RecordValue(a_pdrvguibase)) {
      if (st->pdatabase) st->pdatabase->RememberAll();
      MessageManagerUiCreate(DEV_MSG_GUISCAN);
      return OS_STS_SUCCESS;
    }
  }
  if (!st->pdriver) return OS_STS_FAIL;
  return st->pdriver->ScanBegin(DRV_SCANTYPE_SCAN, false);
}

EOSSTS CDrvGuiImpl::ActionStart() {
  DrvGuiState* st = m_pstate;
  // The flags are reset before the thread starts, so that it cannot see leftovers of an earlier
  // GUI such as a lost channel.
  st->blNoGui = false;
  st->blGuiStopping = false;
  st->blChannelLost = false;
  st->u32StartState = DRV_GUISTART_STARTING;
  // A start thread that ended before is joined first.
  st->posthreadStart->Stop(false, kThreadStopMs);
  if (st->posthreadStart->Start("GuiStart", GuiActionStartProc, this) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failed to Start Loading the GUI!");
    // blNoGui stays false after a failed start, so a following ActionStop still goes through its
    // whole sequence.
    st->u32StartState = DRV_GUISTART_FAILED;
    return OS_STS_FAIL;
  }
  return OS_STS_SUCCESS;
}

// Ends the GUI in steps: first it is asked to leave, then waits and waiters are released, then the
// threads stop, and the process comes last. A second call returns at once because blNoGui is set
// at the end.
EOSSTS CDrvGuiImpl::ActionStop() {
  DrvGuiState* st = m_pstate;
  if (st->blNoGui) return OS_STS_SUCCESS;
  st->blGuiStopping = true;
  st->blUiVisible = false;
  SuspendHealthCheck();
  // A preview of this GUI may wait on the device for a sheet: the device
  // stops feeding, so that the preview ends and its dispatcher can stop.
  if (st->blRequestPreviewPressed && st->pdev) st->pdev->ScanRequestStop(DEV_STOPACTION_STOPFEEDER);
  const uint32_t state = st->u32StartState;
  // Only a connected GUI can receive "uiexit"; in any other state the polite part is skipped.
  if (state == DRV_GUISTART_CONNECTED || state == DRV_GUISTART_READY) {
    SendToGui(kUiExit, __FILE__, __LINE__);
    COsThread* reader = st->pdrvtaskmgrReader->posthread;
    // Polls every 10 ms, at most 300 times, and goes on as soon as the reader thread has ended.
    for (int waited = 0; waited < kStopExitWaitMs && reader->GetState() == OS_THREADSTATE_RUNNING; waited += 10)
      COsTime::Sleep(10);
  }
  CancelChannelWaits();
  // Whoever waits for a button of this GUI gives up.
  st->blChannelLost = true;
  // The flag is set before the event, so that a woken waiter already finds the channel lost and
  // does not wait again.
  SignalGui();
  COsThread* start = st->posthreadStart;
  // Running without a pending command means that the start thread is still at work and has not
  // been told to stop.
  if (start->GetState() == OS_THREADSTATE_RUNNING && start->GetCommand() == OS_THREADCMD_NONE) {
    // Still starting: the start may be waiting for the lock's holder.
    InterfaceUnlock("Action-DRV_GUIACTION_STOP");
    COsTime::Sleep(kStoppingPauseMs);
    StopChannelThreads();
    start->Stop(false, kThreadStopMs);
    // The lock was held on entry and is taken again, because the caller expects to own it on
    // return.
    InterfaceLock("Action-DRV_GUIACTION_STOP");
  } else {
    StopChannelThreads();
    start->Stop(false, kThreadStopMs);
  }
  st->pdrvtaskmgrWriter->posthread->SpawnStop(kChildStopMs);
  st->blNoGui = true;
  return OS_STS_SUCCESS;
}

// Frees waiters in the same order as ActionStop, flag before event, but leaves the threads and the
// GUI process alone. It may be called on an object whose state could not be allocated.
void CDrvGuiImpl::ReleaseWaiters() {
  if (!m_pstate) return;
  m_pstate->blChannelLost = true;
  SignalGui();
}

void CDrvGuiImpl::SignalGui() {
  // The pointer is loaded once, so the test and the call use the same value. Without an event
  // there is nobody to wake.
  COsSync* event = m_pstate->possyncGui.load();
  if (event) event->EventSet();
}

// The queries answer false when the state is missing, whereas the setters below use it directly
// and need an object that has one.
bool CDrvGuiImpl::NoGui() { return m_pstate && m_pstate->blNoGui; }
bool CDrvGuiImpl::GetShowUi() { return m_pstate && m_pstate->blShowUi; }
void CDrvGuiImpl::SetShowUi(bool a_blShowUi) { m_pstate->blShowUi = a_blShowUi; }
bool CDrvGuiImpl::GetModalUi() { return m_pstate && m_pstate->blModalUi; }
void CDrvGuiImpl::SetModalUi(bool a_blModalUi) { m_pstate->blModalUi = a_blModalUi; }
void CDrvGuiImpl::SetRequestOkPressed(bool a_blPressed) { m_pstate->blRequestOkPressed = a_blPressed; }
// A plain flag and not a count: one ResumeHealthCheck undoes any number of suspends.
void CDrvGuiImpl::SuspendHealthCheck() { m_pstate->blHealthCheckSuspended = true; }
void CDrvGuiImpl::ResumeHealthCheck() { m_pstate->blHealthCheckSuspended = false; }
bool CDrvGuiImpl::TestSuspendHealthCheck() { return m_pstate && m_pstate->blHealthCheckSuspended; }
EOSSTS CDrvGuiImpl::SetModal(int) { return OS_STS_SUCCESS; }
