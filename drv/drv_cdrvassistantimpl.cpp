// The driver assistant's body: construction and destruction, the wait for
// the assistant's ready report and the interface lock.
#include "drv/drv_cdrvassistantimpl.h"

#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cossync.h"
#include "os/os_costhread.h"
#include "os/os_costime.h"

namespace {

// Used for each channel thread and the start thread in turn, so a close can take several times
// this long.
const unsigned long kThreadStopMs = 70000;
const int kStartWaitMs = 5000;
// The ready wait counts whole steps and not clock time: a timeout of 250 gives three steps, at 0,
// 100 and 200.
const long kReadyStepMs = 100;

const char* const s_aszDrvAssistantShowState[] = {
    "DRVASSISTANT_SHOWSTATE_UNDEFINED", "DRVASSISTANT_SHOWSTATE_SHOWBEGIN",
    "DRVASSISTANT_SHOWSTATE_SHOWIMAGE", "DRVASSISTANT_SHOWSTATE_SHOWEND",
    "DRVASSISTANT_SHOWSTATE_USERACTION", "DRVASSISTANT_SHOWSTATE_USERACTIONPENDING",
    "DRVASSISTANT_SHOWSTATE_LAST",
};

// True until the first wait that found the assistant ready or failed.
std::atomic<bool> s_blFirstPass{true};

}  // namespace

const char* DrvAssistantShowStateName(uint32_t a_u32ShowState) {
  // The last enumerator has a name of its own, so 6 is still a valid index and 7 is the first
  // value answered as unknown.
  return a_u32ShowState <= DRVASSISTANT_SHOWSTATE_LAST ? s_aszDrvAssistantShowState[a_u32ShowState] : "(unknown)";
}

// Any early return leaves m_blConstructed false, which IsConstructed reports; the members not
// reached stay null, and the destructor checks for that.
CDrvAssistantImpl::CDrvAssistantImpl(CDatabase* a_pdatabase, CDriver* a_pdriver, const char* a_szPath)
    : m_pdriver(a_pdriver), m_pdatabase(a_pdatabase) {
  COsString::SStrCpy(m_szPath, sizeof m_szPath, a_szPath ? a_szPath : "");
  for (CDrvTaskMgr** mgr : {&m_pdrvtaskmgrWriter, &m_pdrvtaskmgrReader, &m_pdrvtaskmgrDispatcher}) {
    *mgr = OsMemNew(CDrvTaskMgr);
    if (!*mgr || !(*mgr)->MakeDocuments()) {
      OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
      return;
    }
  }
  m_posthreadStart = OsMemNew(COsThread);
  if (!m_posthreadStart) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return;
  }
  // Threads and endpoints are made only once all three records exist. With u32Ready at 0 a sender
  // waits even though the mailbox is empty, until the writer thread raises it.
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader, m_pdrvtaskmgrDispatcher}) {
    mgr->u32Ready = 0;
    mgr->u32Mailbox = DRV_MAILBOX_EMPTY;
    if (!mgr->MakeThreadAndEndpoint()) {
      OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
      return;
    }
  }
  const EOSSOCKETTYPE preferred = COsSocket::GetPreferredSocketType();
  if (preferred == OS_SOCKETTYPE_TCP) {
    m_eDrvToAssistant = m_eAssistantToDriver = OS_SOCKETTYPE_TCP;
  } else if (preferred >= OS_SOCKETTYPE_MESSAGEQUEUE_READONLY && preferred <= OS_SOCKETTYPE_MESSAGEQUEUE) {
    // The directions are seen from the driver: it only writes on the first channel and only reads
    // on the second.
    m_eDrvToAssistant = OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY;
    m_eAssistantToDriver = OS_SOCKETTYPE_MESSAGEQUEUE_READONLY;
  } else {
    // An unknown type is logged but does not fail the construction; it ends up on shared memory
    // like the known ones.
    if (preferred < OS_SOCKETTYPE_SHAREDMEMORY_READONLY || preferred > OS_SOCKETTYPE_SHAREDMEMORY)
      OSLOG(OS_LOG_PROGRAM, "Unrecognized gui socket...%d", (int)preferred);
    m_eDrvToAssistant = OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY;
    m_eAssistantToDriver = OS_SOCKETTYPE_SHAREDMEMORY_READONLY;
  }
  m_blConstructed = true;
}

// The order matters: waiters leave, selects are cancelled, threads stop, sockets close, and only
// then do the records go. The channel threads use each other's records, as the writer looks at the
// reader's thread and the dispatcher wakes it, so no record may go while one of them runs.
CDrvAssistantImpl::~CDrvAssistantImpl() {
  // Whoever waits for the ready report leaves first: it sees the body
  // going at its next step, before anything it reads goes.
  m_blGoing = true;
  if (COsSync* event = m_possyncReady.load()) event->EventSet();
  while (m_iReadyWaiters.load() > 0) COsTime::Sleep(1);
  CancelSelects();
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader, m_pdrvtaskmgrDispatcher}) {
    if (mgr && mgr->posthread) mgr->posthread->Stop(false, kThreadStopMs);
  }
  if (m_posthreadStart) m_posthreadStart->Stop(false, kThreadStopMs);
  // The assistant does not outlive its body.
  if (m_pdrvtaskmgrWriter && m_pdrvtaskmgrWriter->posthread) m_pdrvtaskmgrWriter->posthread->SpawnStop(kStartWaitMs);
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader}) {
    if (mgr && mgr->possocket) mgr->possocket->Close(false);
  }
  OsMemDelete(m_pdrvtaskmgrWriter);
  OsMemDelete(m_pdrvtaskmgrReader);
  OsMemDelete(m_pdrvtaskmgrDispatcher);
  OsMemDelete(m_posthreadStart);
  OsMemFree(m_szLabels);
  m_szLabels = nullptr;
  // Taking the pointer out first means that a later load finds null and not an event about to be
  // deleted.
  COsSync* event = m_possyncReady.exchange(nullptr);
  if (event) {
    // A waiter blocked on the event wakes and leaves before it goes.
    event->EventSet();
    while (m_iReadyWaiters.load() > 0) COsTime::Sleep(1);
    OsMemDelete(event);
  }
}

void CDrvAssistantImpl::CancelSelects() {
  for (CDrvTaskMgr* mgr : {m_pdrvtaskmgrWriter, m_pdrvtaskmgrReader, m_pdrvtaskmgrDispatcher}) {
    if (mgr && mgr->possocket) mgr->possocket->CancelSelect();
  }
}

// The event carries no result: a woken waiter looks at m_blReady and the load state again.
void CDrvAssistantImpl::SignalReadyEvent() {
  COsSync* event = m_possyncReady.load();
  if (event) event->EventSet();
}

// Answers 49 at once when no assistant runs, 0 when it is ready, 1 when the start failed or the
// body is going, and 21 when the steps run out.
int CDrvAssistantImpl::WaitForDrvAssistant(long a_lTimeoutMs) {
  if (m_blNotRunning) return DRV_ASSISTANT_NOTRUNNING;
  if (m_blReady) {
    COsSync* event = m_possyncReady.load();
    // The flag is shared by all bodies in the process, and the exchange clears it even when there
    // is no event to reset.
    if (s_blFirstPass.exchange(false) && event) event->EventReset();
    return DRV_ASSISTANT_NOTTAKEN;
  }
  OSLOGDBG(OS_LOG_INFO, "Driver Assistant not ready yet...");
  // Counted before the event is loaded, since the destructor keeps the event until this count is
  // back at 0.
  m_iReadyWaiters++;
  int result = DRV_ASSISTANT_TIMEOUT;
  for (long waited = 0; waited < a_lTimeoutMs; waited += kReadyStepMs) {
    if (m_blReady) {
      result = DRV_ASSISTANT_NOTTAKEN;
      break;
    }
    COsSync* event = m_possyncReady.load();
    // A start that has not made its event yet is still under way, as long
    // as its thread runs.
    const bool making = !event && m_u32LoadState == DRVASSISTANT_LOAD_STARTING && !m_blStarted &&
                        m_posthreadStart && m_posthreadStart->GetStatus() == OS_THREADSTATUS_ALIVE;
    if (m_blGoing || m_u32LoadState == DRVASSISTANT_LOAD_FAILED || (!event && !making)) {
      result = DRV_ASSISTANT_FAILED;
      break;
    }
    if (making)
      COsTime::Sleep(kReadyStepMs);
    else
      event->EventWait((unsigned int)kReadyStepMs, nullptr, 0);
  }
  m_iReadyWaiters--;
  // The loop can end on its count without another look, so a report that came during the last step
  // is accepted here.
  if (result == DRV_ASSISTANT_TIMEOUT && m_blReady) result = DRV_ASSISTANT_NOTTAKEN;
  if (result == DRV_ASSISTANT_TIMEOUT)
    OSLOGDBG(OS_LOG_INFO, "UI timeout...");
  else
    s_blFirstPass = false;
  return result;
}

// Gives a start still under way up to 5 s, then judges by the reader thread: one that has been
// given a command counts as not running even before it ends.
bool CDrvAssistantImpl::IsDrvAssistantRunning() {
  if (m_blNotRunning) return false;
  if (m_posthreadStart->GetState() == OS_THREADSTATE_RUNNING) m_posthreadStart->ThreadWait(kStartWaitMs);
  return m_pdrvtaskmgrReader->posthread->GetState() == OS_THREADSTATE_RUNNING &&
         m_pdrvtaskmgrReader->posthread->GetCommand() == OS_THREADCMD_NONE;
}

// Recursive for its owner: two locks by one thread bring the count to 2, and only the second
// unlock frees the mutex. Once the assistant is ready no lock is taken, and the matching unlock
// returns at its owner check.
void CDrvAssistantImpl::InterfaceLock(const char* a_szCaller) {
  if (m_blReady) return;
  const unsigned long long self = COsThread::GetThreadId();
  OSLOGDBG(OS_LOG_INFO, "InterfaceLock: %s (request,%llu,%llu)", a_szCaller, m_u64InterfaceOwner.load(), self);
  // Readable without the mutex, because only the calling thread ever stores its own id here.
  // Locking the std::mutex again from its owner would be undefined.
  if (m_u64InterfaceOwner.load() != self) {
    m_mutexInterface.lock();
    m_u64InterfaceOwner = self;
  } else {
    OSLOGDBG(OS_LOG_INFO, "InterfaceLock: same thread detected...");
  }
  ++m_u32InterfaceCount;
  OSLOGDBG(OS_LOG_INFO, "InterfaceLock: %s %u", a_szCaller, m_u32InterfaceCount);
}

void CDrvAssistantImpl::InterfaceUnlock(const char* a_szCaller) {
  // Only the owner releases its levels: another thread's unlock would free
  // a lock it does not hold.
  if (m_u64InterfaceOwner.load() != COsThread::GetThreadId() || m_u32InterfaceCount == 0) return;
  --m_u32InterfaceCount;
  OSLOGDBG(OS_LOG_INFO, "InterfaceUnlock: %s %u", a_szCaller, m_u32InterfaceCount);
  if (m_u32InterfaceCount > 0) return;
  // Cleared while the mutex is still held; done after the unlock, it could wipe the id of the next
  // owner.
  m_u64InterfaceOwner = 0;
  m_mutexInterface.unlock();
}
