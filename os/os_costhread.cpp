// The worker-thread object: start with a confirmed handshake, a command word
// and an event for the procedure, a bounded stop, and the procedure's own
// exit.
#include "os/os_costhread.h"

#include <cxxabi.h>
#include <errno.h>
#include <sched.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <new>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_costime.h"
#include "os/os_cosmem.h"
#include "os/os_costhreadimpl.h"

namespace {

// Thrown by Exit and caught only by the start routine: the procedure's
// frames are unwound, so their destructors run.  It never leaves the thread.
struct OsThreadExitUnwind {};

// The run that the calling thread executes (null on threads not ours).
thread_local OsThreadRun* t_prun = nullptr;

// How long a start waits for its new thread to take the start.
const int kStartWaitMs = 5000;
// The step of an owner's wait for its thread's report.
const int kReportStepMs = 1;


struct StartPacket {
  COsThread* handle;
  std::shared_ptr<OsThreadRun> run;
};

void ApplyGlobalAffinity(const OsThreadRun& a_run);

void* StartWrapper(void* a_pvArg) {
  StartPacket* packet = (StartPacket*)a_pvArg;
  if (!packet) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is NULL...");
    return nullptr;
  }
  // Our own reference: the run outlives the object if a stop gave up on us.
  std::shared_ptr<OsThreadRun> run = packet->run;
  COsThread* handle = packet->handle;
  delete packet;
  errno = 0;
  run->tid = COsThread::GetThreadId();
  ApplyGlobalAffinity(*run);
  if (void (*hook)(const char*) = g_pfnOsThreadBeforeStart.load()) hook(run->name);
  // A start that has already answered failure leaves nothing running.
  int open = OS_THREADGATE_OPEN;
  if (!run->startGate.compare_exchange_strong(open, OS_THREADGATE_TAKEN)) {
    OSLOGDBG(OS_LOG_TASK, "thr>>> the start gave up on this thread, it ends unrun...<%s>", run->name);
    run->finished = true;
    run->Announce();
    return nullptr;
  }
  t_prun = run.get();
  run->started = true;
  run->startGate = OS_THREADGATE_STARTED;
  run->Announce();
  // Only now: the log's line lock may be held for a while by another
  // thread's forced write, and the start must not wait for it.
  OSLOGDBG(OS_LOG_TASK, "thr>>> new thread starting...");
  void* result = nullptr;
  try {
    bool (*runs)(const char*) = g_pfnOsThreadProcedureRuns.load();
    if (!runs || runs(run->name)) result = run->proc(handle);
  } catch (const OsThreadExitUnwind&) {
    result = nullptr;
  } catch (abi::__forced_unwind&) {
    t_prun = nullptr;
    run->finished = true;
    run->Announce();
    throw;
  } catch (...) {
    OSLOG(OS_LOG_PROGRAM, "thr>>> thread crash detected...");
    run->state = OS_THREADSTATE_STOPPED;
    result = nullptr;
  }
  t_prun = nullptr;
  run->finished = true;
  run->Announce();
  return result;
}

}  // namespace

std::atomic<void (*)(const char*)> g_pfnOsThreadBeforeStart{nullptr};
std::atomic<int> g_iOsThreadStartWaitMs{kStartWaitMs};
std::atomic<void (*)(const char*)> g_pfnOsThreadStartWaited{nullptr};
std::atomic<void (*)(const char*)> g_pfnOsThreadStartLooked{nullptr};
std::atomic<void (*)(const char*)> g_pfnOsThreadWaitLooked{nullptr};
std::atomic<bool (*)(const char*)> g_pfnOsThreadProcedureRuns{nullptr};

namespace {
void ApplyGlobalAffinity(const OsThreadRun& a_run) {
  long long global = s_llGlobalAffinityMask.load();
  if (!global || COsCfg::NumberOfProcessors() < 2) return;
  long long mask = a_run.affinityMask & global;
  if (!mask) return;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 32; ++cpu)
    if (mask & (1LL << cpu)) CPU_SET(cpu, &set);
  sched_setaffinity((pid_t)a_run.tid.load(), sizeof set, &set);
}
}  // namespace

// ---------------------------------------------------------------------------
// Runs and the body

OsThreadRun::OsThreadRun(COsThreadImpl* a_powner) : owner(a_powner), event(new (std::nothrow) COsSync) {
  if (event)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)event, (int)sizeof(COsSync), "COsSync");
}

OsThreadRun::~OsThreadRun() {
  COsSync::SpinLock(&eventLock);
  if (event) OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)event);
  delete event;
  event = nullptr;
  COsSync::SpinUnlock(&eventLock);
}

COsThreadImpl::COsThreadImpl() : m_prun(nullptr) {
  m_runs.push_back(std::make_shared<OsThreadRun>(this));
  m_prun = m_runs.back().get();
  pthread_attr_init(&m_attr);
}

COsThreadImpl::~COsThreadImpl() {
  // The object goes; a thread that is still running must not end through
  // Exit here (a destructor cannot pass the unwinding on).
  Stop(false, 30000, false);
  m_runs.clear();
  ClosePipes();
  OsMemFree(m_pszLine);
  m_pszLine = nullptr;
  pthread_attr_destroy(&m_attr);
}

OsThreadRun* COsThreadImpl::Run() {
  OsThreadRun* current = m_prun.load();
  OsThreadRun* mine = t_prun;
  if (mine && mine != current && mine->owner == this) return mine;
  return current;
}

void COsThreadImpl::SetRunEvent(OsThreadRun* a_prun, int a_iValue) {
  COsSync::SpinLock(&a_prun->eventLock);
  if (a_prun->event && a_prun->event->GetType() == OS_SYNCTYPE_EVENT) {
    if (a_iValue)
      a_prun->event->EventSet();
    else
      a_prun->event->EventReset();
  }
  COsSync::SpinUnlock(&a_prun->eventLock);
}

// Leaves a run to its thread: the thread keeps its halt command and its
// event, and the object goes on with a fresh run.  Called with the stop lock.
void COsThreadImpl::Abandon(OsThreadRun* a_prun) {
  a_prun->leftBehind = true;
  a_prun->command = OS_THREADCMD_HALT;
  SetRunEvent(a_prun, 1);
  if (m_blHasThread) pthread_detach(m_thread);
  m_blHasThread = false;
  auto fresh = std::make_shared<OsThreadRun>(this);
  fresh->affinityMask = a_prun->affinityMask;
  m_runs.push_back(fresh);
  m_prun = fresh.get();
}

EOSSTS COsThreadImpl::Start(COsThread* a_pHandle, const char* a_szName, OsThreadProc a_osthreadproc,
                            void* a_pvArg) {
  char name[512];
  OsThreadTimeName(name, sizeof name, a_szName);
  if (!a_osthreadproc) {
    OSLOG(OS_LOG_ERROR, "thr>>> a_osthreadproc is NULL...<%s>", name);
    return OS_STS_BAD_ARGUMENT;
  }
  OsThreadRun* run = m_prun;
  if (run->state != OS_THREADSTATE_STOPPED) {
    OSLOG(OS_LOG_PROGRAM, "thr>>> you're already running this thread...<%s>", name);
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_TASK, "thr>>> starting <%s>", a_szName ? a_szName : "(noname)");
  snprintf(run->name, sizeof run->name, "%s", name);

  COsSync::SpinLock(&run->eventLock);
  bool made = run->event && run->event->EventCreate(nullptr, nullptr, false) == OS_STS_SUCCESS;
  COsSync::SpinUnlock(&run->eventLock);
  if (!made) {
    OSLOG(OS_LOG_ERROR, "thr>>> EventCreate failed...");
    return OS_STS_FAIL;
  }
  auto closeEvent = [run]() {
    COsSync::SpinLock(&run->eventLock);
    run->event->EventClose();
    COsSync::SpinUnlock(&run->eventLock);
  };

  run->state = OS_THREADSTATE_RUNNING;
  run->arg = a_pvArg;
  run->command = OS_THREADCMD_NONE;
  run->proc = a_osthreadproc;
  run->affinityMask = m_llAffinityMask;
  run->started = false;
  run->startGate = OS_THREADGATE_OPEN;
  run->finished = false;
  run->tid = 0;
  pthread_attr_destroy(&m_attr);
  int rc = pthread_attr_init(&m_attr);
  if (rc != 0) {
    OSLOG(OS_LOG_ERROR, "thr>>> pthread_attr_init failed: %d", rc);
    run->state = OS_THREADSTATE_STOPPED;
    closeEvent();
    return OS_STS_FAIL;
  }
  // The list of runs changes under the stop lock (a query forgets ended
  // ones from any thread).
  COsSync::SpinLock(&m_pvStopLock);
  std::shared_ptr<OsThreadRun> current = m_runs.back();
  COsSync::SpinUnlock(&m_pvStopLock);
  StartPacket* packet = new (std::nothrow) StartPacket{a_pHandle, current};
  rc = packet ? pthread_create(&m_thread, &m_attr, StartWrapper, packet) : ENOMEM;
  if (rc != 0) {
    OSLOG(OS_LOG_ERROR, "thr>>> pthread_create failed...%d", rc);
    delete packet;
    run->state = OS_THREADSTATE_STOPPED;
    closeEvent();
    return OS_STS_FAIL;
  }
  m_blHasThread = true;

  // Whether the thread has started is read from the gate, not from
  // `started`: a stop from another thread may already have ended the thread
  // and cleared `started` by the time this start looks.
  auto reported = [run] { return run->startGate.load() == OS_THREADGATE_STARTED; };
  const long long limit = g_iOsThreadStartWaitMs.load();
  long long begin = OsTimeMonotonicMs();
  long long waited = 0;
  bool halted = false;
  while (!reported() && waited < limit) {
    if (void (*hook)(const char*) = g_pfnOsThreadStartLooked.load()) hook(run->name);
    // A stopped state read after a gate that was still open does not mean
    // the procedure never ran: it may have run and ended in between.  Only
    // the gate, read again below, tells.
    if (run->state == OS_THREADSTATE_STOPPED) {
      halted = true;
      break;
    }
    run->AwaitStep(10, [run, &reported] { return reported() || run->state == OS_THREADSTATE_STOPPED; });
    waited = OsTimeMonotonicMs() - begin;
  }
  if (void (*hook)(const char*) = g_pfnOsThreadStartWaited.load()) hook(run->name);
  OSLOGDBG(OS_LOG_TASK, "thr>>> id:%llu name:<%s>", run->tid.load(), run->name);
  if (reported() || !CloseStart(run)) return OS_STS_SUCCESS;
  if (halted)
    OSLOG(OS_LOG_ERROR, "thr>>> pthread_create halted while starting...");
  else
    OSLOG(OS_LOG_ERROR, "thr>>> pthread_create failed...%d %d", 0, (int)waited);
  // The thread has not taken the start: when it begins, it ends at once
  // without its procedure.  The object goes on with a fresh run.
  COsSync::SpinLock(&m_pvStopLock);
  Abandon(run);
  COsSync::SpinUnlock(&m_pvStopLock);
  return OS_STS_FAIL;
}

// Waits up to the time-out for the run's thread to end: about to return
// from its start, or, unless only that will do, out of its procedure by
// Exit or a crash.
bool COsThreadImpl::AwaitEnd(OsThreadRun* a_prun, unsigned long a_u32Milliseconds, bool a_blFinishedOnly) {
  const long long deadline = OsTimeMonotonicMs() + (long long)a_u32Milliseconds;
  return a_prun->AwaitBy(deadline, 20, [a_prun, a_blFinishedOnly] {
    return a_prun->finished || (!a_blFinishedOnly && a_prun->state == OS_THREADSTATE_STOPPED);
  });
}

bool COsThreadImpl::HasThreadLeftBehind() {
  COsSync::SpinLock(&m_pvStopLock);
  OsThreadRun* current = m_prun;
  // The thread holds its own reference to its run: forgetting an ended one
  // here frees nothing it still uses.
  for (auto it = m_runs.begin(); it != m_runs.end();)
    if (it->get() != current && (*it)->finished)
      it = m_runs.erase(it);
    else
      ++it;
  bool running = false;
  for (const auto& run : m_runs) running |= run.get() != current;
  COsSync::SpinUnlock(&m_pvStopLock);
  return running;
}

// Closes the start of a thread that has not taken it; false when the thread
// took it meanwhile, after it has reported itself started (a step away).
bool COsThreadImpl::CloseStart(OsThreadRun* a_prun) {
  int open = OS_THREADGATE_OPEN;
  if (a_prun->startGate.compare_exchange_strong(open, OS_THREADGATE_CLOSED)) return true;
  auto reported = [a_prun] { return a_prun->startGate.load() == OS_THREADGATE_STARTED; };
  while (!reported()) a_prun->AwaitStep(10, reported);
  return false;
}

EOSSTS COsThreadImpl::Stop(bool a_blIgnoreSelf, unsigned long a_u32Milliseconds, bool a_blAllowExit) {
  COsSync::SpinLock(&m_pvStopLock);
  OsThreadRun* run = m_prun;
  if (!run->started) {
    COsSync::SpinUnlock(&m_pvStopLock);
    return OS_STS_SUCCESS;
  }
  bool self = COsThread::GetThreadId() == run->tid;
  if (self && a_blIgnoreSelf) {
    OSLOGDBG(OS_LOG_TASK, "thr>>> ignoring request to stop ourselves (this is okay)...<%s>", run->name);
    COsSync::SpinUnlock(&m_pvStopLock);
    return OS_STS_SUCCESS;
  }
  run->started = false;
  OSLOGDBG(OS_LOG_TASK, "thr>>> stopping...<%s>", run->name);

  bool exitAtEnd = false;
  bool abandon = false;
  if (run->state == OS_THREADSTATE_STOPPED || run->command != OS_THREADCMD_NONE || run->tid == 0) {
    OSLOGDBG(OS_LOG_TASK, "thr>>> jump to JOIN...");
    // A halt asked before this stop is waited for as long as the stop's own
    // would be: a thread held inside a call that never returns is left
    // behind, not joined for ever.
    if (m_blHasThread && !self) abandon = !AwaitEnd(run, a_u32Milliseconds, true);
  } else if (self) {
    OSLOG(OS_LOG_PROGRAM, "thr>>> stop called from thread it's stopping (bad programmer)...<%s>", run->name);
    exitAtEnd = a_blAllowExit;
  } else {
    OSLOGDBG(OS_LOG_TASK, "thr>>> request the halt...");
    run->command = OS_THREADCMD_HALT;
    SetRunEvent(run, 1);
    OSLOGDBG(OS_LOG_TASK, "thr>>> wait for it to exit...");
    abandon = a_u32Milliseconds == 0 || !AwaitEnd(run, a_u32Milliseconds, false);
  }
  if (abandon) {
    // Never cancelled: it may hold a spin lock or the log's line lock.
    OSLOG(OS_LOG_ERROR,
          "thr>>> something is wrong, a thread we asked to stop isn't terminating, so we're leaving it "
          "detached...<%s> %d %d",
          run->name, run->state.load(), run->finished ? -1 : 0);
    Abandon(run);
  } else {
    if (m_blHasThread) {
      if (self) {
        pthread_detach(m_thread);
      } else {
        OSLOGDBG(OS_LOG_TASK, "thr>>> joining...");
        pthread_join(m_thread, nullptr);
      }
    }
    OSLOGDBG(OS_LOG_TASK, "thr>>> free our event...");
    COsSync::SpinLock(&run->eventLock);
    if (run->event) run->event->EventClose();
    COsSync::SpinUnlock(&run->eventLock);
    m_blHasThread = false;
    run->started = false;
    run->state = OS_THREADSTATE_STOPPED;
    run->command = OS_THREADCMD_NONE;
  }
  pthread_attr_destroy(&m_attr);
  pthread_attr_init(&m_attr);
  COsSync::SpinUnlock(&m_pvStopLock);
  OSLOGDBG(OS_LOG_TASK, "thr>>> done, ready to exit...");
  if (exitAtEnd) throw OsThreadExitUnwind();
  return OS_STS_SUCCESS;
}

void COsThreadImpl::Exit() {
  OsThreadRun* run = Run();
  unsigned long long caller = COsThread::GetThreadId();
  if (caller != run->tid) {
    OSLOG(OS_LOG_PROGRAM, "thr>>> bad exit attempt...<%s> %llu %llu", run->name, caller, run->tid.load());
    return;
  }
  run->state = OS_THREADSTATE_STOPPED;
  OSLOGDBG(OS_LOG_TASK, "thr>>> Exiting...<%s>", run->name);
  throw OsThreadExitUnwind();
}

// ---------------------------------------------------------------------------
// The handle

#define THREAD_BODY_OR(flag, ...) OS_BODY_OR_RETURN(m_posthreadimpl, (flag), "m_posthreadimpl is null...", __VA_ARGS__)

COsThread::COsThread() : m_posthreadimpl(new (std::nothrow) COsThreadImpl) {
  if (m_posthreadimpl)
    OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p  size:%7d  new %s", (void*)m_posthreadimpl, (int)sizeof(COsThreadImpl),
             "COsThreadImpl");
}

COsThread::~COsThread() {
  if (!m_posthreadimpl) return;
  OSLOGDBG(OS_LOG_INFO, "mem>>> addr:%p delete-object", (void*)m_posthreadimpl);
  delete m_posthreadimpl;
  m_posthreadimpl = nullptr;
}

EOSSTS COsThread::Start(const char* a_szName, OsThreadProc a_osthreadproc, void* a_pvArg) {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_STS_FAIL);
  return m_posthreadimpl->Start(this, a_szName, a_osthreadproc, a_pvArg);
}

EOSSTS COsThread::Stop(bool a_blIgnoreSelf, unsigned long a_u32Milliseconds) {
  if (!m_posthreadimpl) return OS_STS_SUCCESS;
  return m_posthreadimpl->Stop(a_blIgnoreSelf, a_u32Milliseconds, true);
}

EOSSTS COsThread::ThreadWait(int a_iMilliseconds) {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_STS_FAIL);
  long long limit = a_iMilliseconds < 0 ? 999999999LL : a_iMilliseconds;
  if (limit == 0) return OS_STS_TIMEOUT;
  const long long deadline = OsTimeMonotonicMs() + limit;
  OsThreadRun* run = m_posthreadimpl->Run();
  if (!run->AwaitBy(deadline, 10, [run] {
        const int state = run->state;
        return state == OS_THREADSTATE_STOPPED || state == 0;
      }))
    return OS_STS_TIMEOUT;
  Stop(false, 70000);
  return OS_STS_SUCCESS;
}

void COsThread::Exit() {
  if (m_posthreadimpl) m_posthreadimpl->Exit();
}

EOSSTS COsThread::SetCommand(EOSTHREADCMD a_eCommand, bool a_blSetEvent) {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_STS_FAIL);
  OsThreadRun* run = m_posthreadimpl->Run();
  if (!a_blSetEvent) {
    run->command = a_eCommand;
    return OS_STS_SUCCESS;
  }
  if (run->state == OS_THREADSTATE_STOPPED) return OS_STS_FAIL;
  int expected = OS_THREADCMD_NONE;
  if (!run->command.compare_exchange_strong(expected, a_eCommand)) return OS_STS_BUSY;
  m_posthreadimpl->SetRunEvent(run, 1);
  return OS_STS_SUCCESS;
}

void COsThread::ExitIfLeftBehind() {
  OsThreadRun* run = t_prun;
  if (!run || !run->leftBehind) return;
  // Nothing is logged: the services its owner used may be gone.
  run->state = OS_THREADSTATE_STOPPED;
  throw OsThreadExitUnwind();
}

bool COsThread::HasThreadLeftBehind() {
  THREAD_BODY_OR(OS_LOG_ERROR, false);
  return m_posthreadimpl->HasThreadLeftBehind();
}

bool COsThread::CallerHaltRequested() {
  const OsThreadRun* run = t_prun;
  return run && run->command.load() == OS_THREADCMD_HALT;
}

EOSTHREADCMD COsThread::GetCommand() {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_THREADCMD_NONE);
  return (EOSTHREADCMD)m_posthreadimpl->Run()->command.load();
}

void COsThread::SetEvent(int a_iValue) {
  THREAD_BODY_OR(OS_LOG_ERROR, );
  OsThreadRun* run = m_posthreadimpl->Run();
  OSLOGDBG(OS_LOG_TASK, "thr>>> setevent %d <%s>", a_iValue, run->name);
  m_posthreadimpl->SetRunEvent(run, a_iValue);
}

EOSSTS COsThread::WaitForEvent(int a_iMilliseconds, const char*, int) {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_STS_FAIL);
  OsThreadRun* run = m_posthreadimpl->Run();
  // Pass through the event lock, so that no wait begins while a stop is
  // closing the event.
  COsSync::SpinLock(&run->eventLock);
  COsSync::SpinUnlock(&run->eventLock);
  EOSSTS sts = OS_STS_FAIL;
  if (run->event && run->event->GetType() == OS_SYNCTYPE_EVENT) {
    sts = run->event->EventWait((unsigned int)a_iMilliseconds, nullptr, 0);
    if (sts == OS_STS_SUCCESS || sts == OS_STS_TIMEOUT) return sts;
  }
  OSLOG(OS_LOG_ERROR, "thr>>> unexpected status, assuming the thread is dead...%d <%s>", (int)sts, run->name);
  return OS_STS_FAIL;
}

int COsThread::GetState() {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_THREADSTATE_STOPPED);
  int state = m_posthreadimpl->Run()->state;
  return state == 0 ? OS_THREADSTATE_STOPPED : state;
}

int COsThread::GetStatus() {
  THREAD_BODY_OR(OS_LOG_ERROR, OS_THREADSTATUS_GONE);
  OsThreadRun* run = m_posthreadimpl->m_prun;
  return m_posthreadimpl->m_blHasThread && !run->finished ? OS_THREADSTATUS_ALIVE : OS_THREADSTATUS_GONE;
}

void COsThread::AwaitGone(int a_iMilliseconds) {
  THREAD_BODY_OR(OS_LOG_ERROR);
  COsThreadImpl* impl = m_posthreadimpl;
  OsThreadRun* run = impl->m_prun;
  run->AwaitStep(a_iMilliseconds, [impl, run] { return !impl->m_blHasThread || run->finished; });
}

bool COsThread::AwaitReportedBy(bool (*a_pfnReported)(const void*), const void* a_pv) {
  while (!a_pfnReported(a_pv)) {
    // Read again once gone: the report may have come just before the end.
    if (GetStatus() == OS_THREADSTATUS_GONE) {
      if (a_pfnReported(a_pv)) return true;
      OSLOG(OS_LOG_ERROR, "thr>>> the thread ended before it reported...<%s>",
            m_posthreadimpl ? m_posthreadimpl->m_prun.load()->name : "");
      return false;
    }
    // The thread's end wakes this step at once; a report is seen at the
    // step's end.
    AwaitGone(kReportStepMs);
  }
  return true;
}

void COsThread::SetUserStatus(int a_iStatus) {
  THREAD_BODY_OR(OS_LOG_ERROR, );
  m_posthreadimpl->m_iUserStatus = a_iStatus;
}

int COsThread::GetUserStatus() {
  THREAD_BODY_OR(OS_LOG_ERROR, 0);
  return m_posthreadimpl->m_iUserStatus;
}

void* COsThread::GetArg() {
  THREAD_BODY_OR(OS_LOG_ERROR, nullptr);
  return m_posthreadimpl->Run()->arg;
}

unsigned long long COsThread::GetId() {
  THREAD_BODY_OR(OS_LOG_ERROR, 0);
  return m_posthreadimpl->Run()->tid;
}

EOSSTS COsThread::AffinitySetMask(long long a_llMask) {
  THREAD_BODY_OR(OS_LOG_PROGRAM, OS_STS_FAIL);
  if (COsCfg::NumberOfProcessors() < 2) return OS_STS_SUCCESS;
  pid_t tid = (pid_t)m_posthreadimpl->Run()->tid.load();
  cpu_set_t before;
  CPU_ZERO(&before);
  long long previous = 0;
  if (sched_getaffinity(tid, sizeof before, &before) == 0)
    for (int cpu = 0; cpu < 32; ++cpu)
      if (CPU_ISSET(cpu, &before)) previous |= 1LL << cpu;
  cpu_set_t set;
  CPU_ZERO(&set);
  for (int cpu = 0; cpu < 32; ++cpu)
    if (a_llMask & (1LL << cpu)) CPU_SET(cpu, &set);
  if (sched_setaffinity(tid, sizeof set, &set) != 0) {
    OSLOG(OS_LOG_PROGRAM, "sched_setaffinity failed...%d", (int)a_llMask);
    return OS_STS_FAIL;
  }
  m_posthreadimpl->m_llAffinityMask = a_llMask ? a_llMask : previous;
  sched_yield();
  return OS_STS_SUCCESS;
}

long long COsThread::AffinityGetMask() {
  THREAD_BODY_OR(OS_LOG_PROGRAM, 0);
  if (COsCfg::NumberOfProcessors() < 2) return 1;
  m_posthreadimpl->m_llAffinityMask = 0;
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity((pid_t)m_posthreadimpl->Run()->tid.load(), sizeof set, &set) != 0) {
    OSLOG(OS_LOG_PROGRAM, "sched_getaffinity failed...");
    return 0;
  }
  long long mask = 0;
  for (int cpu = 0; cpu < 32; ++cpu)
    if (CPU_ISSET(cpu, &set)) mask |= 1LL << cpu;
  m_posthreadimpl->m_llAffinityMask = mask;
  return mask;
}
