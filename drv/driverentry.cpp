// The task entry points DriverEntry and DeviceEvent, the process-wide
// objects behind them, and the answers every entry gives while closed and
// when it ends.  A host that calls an entry point from more than one thread
// is served one call at a time all the same, each thread with its own copy
// of its reply; the event-list polls of DriverEntry run beside its task.
// Each call counts as in progress on the platform services from its arrival
// to its return, so that a stop on another thread (a host's, or the last
// reference of another entry) does not free them under it.
// A poll for the scan's output that must wait for the scan's next entry
// waits beside that turn, so that the other threads' tasks are served
// meanwhile; a task that ends or stops the scan first makes such a poll
// give up its wait: no call outlives the scan or the object it runs in.
#include "drv/driverentry.h"

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <mutex>
#include <string>

#include "dev/dev_outputwait.h"

#include "drv/driverentry_shared.h"
#include "drv/drv_cdriver.h"
#include "drv/drv_cdrvdevicevent.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_cosxmltask.h"
#include "os/os_services.h"
#include "os/os_servicesturn.h"

bool g_blIsROZU = false;

namespace {

// The driver's device data, filled in by its device facade on DriverEntry's
// turn; DataEntry borrows the copy lent after each task.
CDevData* s_pdevdataDriverEntry = nullptr;

// Read without the call lock by the event-list polls, written under it.
std::atomic<CDriver*> s_pdriver{nullptr};
// The host's tasks run one at a time.
std::mutex s_mutexCalls;
// The event-list polls run beside the task inside: counted, so that the
// object is not deleted under one.
std::mutex s_mutexPolls;
std::condition_variable s_cvPolls;
int s_iPolls = 0;
// Each host thread's reply: the driver's own reply buffer is written by the
// next task, which may be another thread's.
thread_local std::string t_szReply;
// DeviceEvent's calls run one at a time: its link is made, used and
// destroyed under the turn.
std::mutex s_mutexDeviceEvent;
thread_local std::string t_szReplyDeviceEvent;
CDrvDeviceEvent* s_pdrvdeviceevent = nullptr;
char s_szReplyDriverEntry[DRV_REPLY_COPY_SIZE];
char s_szReplyDeviceEvent[DRV_REPLY_COPY_SIZE];

}  // namespace

bool DrvOpenClosedEntry(const char* a_szTask, const char** a_pszReply) {
  // The services may not run yet: the task is scanned, not parsed.
  CDrvTaskCommands commands;
  commands.Scan(a_szTask);
  if (commands.Has(DRV_COMMAND_INTERFACECLOSE)) {
    *a_pszReply = COsXmlTask::ReportStatusSuccess();
    return false;
  }
  *a_pszReply = COsXmlTask::ReportStatusFail();
  return commands.Has(DRV_COMMAND_INTERFACEOPEN) && DrvOsServicesStart(a_szTask);
}

const char* DrvRefuseNullTask(const char* a_szMessage) {
  OSLOG(OS_LOG_PROGRAM, "%s", a_szMessage);
  return COsXmlTask::ReportStatusFail();
}

const char* DrvRefuseOpen() {
  DrvOsServicesStop();
  return COsXmlTask::ReportStatusFail();
}

// An empty text is no reply either: a host cannot read it.
const char* DrvReplyOrFail(const char* a_szReply, const char* a_szNullMessage) {
  return a_szReply && a_szReply[0] ? a_szReply : DrvRefuseNullTask(a_szNullMessage);
}

const char* DrvCopyDestroyReply(char* a_szCopy, const char* a_szReply, const char* a_szNullMessage) {
  if (!a_szReply || !a_szReply[0]) {
    OSLOG(OS_LOG_PROGRAM, "%s", a_szNullMessage);
    a_szReply = COsXmlTask::ReportStatusSuccess();
  }
  COsString::SStrCpy(a_szCopy, DRV_REPLY_COPY_SIZE, a_szReply);
  return a_szCopy;
}

const char* DrvThreadReply(std::string* a_pszCopy, const char* a_szReply) {
  *a_pszCopy = a_szReply ? a_szReply : "";
  return a_pszCopy->c_str();
}

namespace {

// Taken from the pointer the polls read, then deleted once no poll is
// inside it.
void DeleteDriver(std::atomic<CDriver*>* a_ppdriver) {
  CDriver* driver = a_ppdriver->exchange(nullptr);
  {
    std::unique_lock<std::mutex> lock(s_mutexPolls);
    s_cvPolls.wait(lock, [] { return s_iPolls == 0; });
  }
  OsMemDelete(driver);
}

}  // namespace

const char* DestroyDriver(const char* a_szReply, std::atomic<CDriver*>* a_ppdriver) {
  if (!a_ppdriver->load()) return COsXmlTask::ReportStatusSuccess();
  const char* copy = DrvCopyDestroyReply(s_szReplyDriverEntry, a_szReply, "a_szReply is null");
  DrvDevDataWithdraw();
  s_pdevdataDriverEntry = nullptr;
  DeleteDriver(a_ppdriver);
  DrvOsServicesStop();
  return copy;
}

namespace {

// The event-list poll, answered beside the task inside, on the driver
// object as it is now; false when it is no poll or no object is open.
bool PollBeside(const char* a_szTask, const char** a_pszReply) {
  {
    std::lock_guard<std::mutex> lock(s_mutexPolls);
    ++s_iPolls;
  }
  CDriver* driver = s_pdriver.load();
  // The reply is the polling thread's own copy.
  const bool polled = driver && driver->CheckForGetEvent(a_szTask, a_pszReply);
  {
    std::lock_guard<std::mutex> lock(s_mutexPolls);
    --s_iPolls;
  }
  s_cvPolls.notify_all();
  return polled;
}

// How a task stands to the calls waiting for the scan's output.
struct TaskKind {
  // It ends the scan or the session, or it stops the scan: the calls
  // waiting beside the turn answer before it.
  bool blEnds = false;
  bool blStops = false;
  // Its first command polls for the scan's output, and it neither ends nor
  // stops the scan: its poll may wait beside the turn.
  bool blPolls = false;
  // It closes the interface: DataEntry leaves the driver's device data
  // before the close takes it down.
  bool blCloses = false;
};

void NoteFirstCommand(const char* a_szName, size_t a_u32Length, void* a_pvFirst) {
  std::string* first = static_cast<std::string*>(a_pvFirst);
  if (first->empty()) first->assign(a_szName, a_u32Length);
}

TaskKind KindOf(const char* a_szTask) {
  CDrvTaskCommands commands;
  commands.Scan(a_szTask);
  TaskKind kind;
  for (int command : {DRV_COMMAND_SCANEND, DRV_COMMAND_SESSIONEND, DRV_COMMAND_SESSIONBOUNCE,
                      DRV_COMMAND_INTERFACECLOSE})
    kind.blEnds |= commands.Has(command);
  kind.blCloses = commands.Has(DRV_COMMAND_INTERFACECLOSE);
  kind.blStops = !kind.blEnds && commands.Has(DRV_COMMAND_SCANREQUESTSTOP);
  // A task that cannot be read is answered at once.
  std::string first;
  kind.blPolls = CDrvTaskCommands::ScanNames(a_szTask, NoteFirstCommand, &first) == OS_STS_SUCCESS && !kind.blEnds &&
                 !kind.blStops && first == CDrvTaskCommands::Name(DRV_COMMAND_GETOUTPUT);
  return kind;
}

// The polls that look whether to wait beside the turn or wait there,
// counted from the moment they first look (holding the turn) until they
// hold it again to run: a task that ends the scan and arrives meanwhile
// is let in after them.
std::mutex s_mutexBeside;
std::condition_variable s_cvBeside;
int s_iPollsBeside = 0;
// They look again at least this often, since the scan thread's entries
// are not announced.
const int kBesideStepMs = 100;

// A task that ends or stops the scan lets the polls waiting beside the
// turn answer first: they take the turn back before it, and it is counted
// as arriving meanwhile, so that they answer that the scan is over (or,
// for a stop, to ask again) and no poll begins to wait beside it.
std::unique_lock<std::mutex> TakeTurn(const TaskKind& a_kind) {
  if (!a_kind.blEnds && !a_kind.blStops) return std::unique_lock<std::mutex>(s_mutexCalls);
  const EDEVOUTPUTEND end = a_kind.blEnds ? DEV_OUTPUTEND_END : DEV_OUTPUTEND_STOP;
  DevOutputEndArriving(end);
  {
    std::unique_lock<std::mutex> lock(s_mutexBeside);
    s_cvBeside.wait(lock, [] { return s_iPollsBeside == 0; });
  }
  std::unique_lock<std::mutex> turn(s_mutexCalls);
  DevOutputEndLetIn(end);
  return turn;
}

// A poll whose scan has nothing for it yet waits for the scan's next entry
// beside the turn: the other threads' tasks are served meanwhile, and it
// takes the turn again to look.  It holds nothing of the driver while it
// waits: what it finds on its return (the scan ended, the session or the
// interface closed) is looked at afresh.
void AwaitOutputBesideTheTurn(std::unique_lock<std::mutex>* a_pturn) {
  {
    std::lock_guard<std::mutex> lock(s_mutexBeside);
    ++s_iPollsBeside;
  }
  for (bool first = true;; first = false) {
    const unsigned long long seen = DevOutputChanges();
    CDriver* driver = s_pdriver.load();
    if (!driver || !driver->GetOutputWouldWait()) break;
    if (first) OSLOGDBG(OS_LOG_INFO, "DriverEntry: the poll waits for the scan's next entry beside the other tasks...");
    a_pturn->unlock();
    DevOutputAwaitChange(seen, kBesideStepMs);
    a_pturn->lock();
  }
  {
    std::lock_guard<std::mutex> lock(s_mutexBeside);
    --s_iPollsBeside;
  }
  s_cvBeside.notify_all();
}

// The calling thread serves a host's task from its arrival to its reply.
struct HostTask {
  HostTask() { DevOutputTaskArrives(); }
  ~HostTask() { DevOutputTaskLeaves(); }
  HostTask(const HostTask&) = delete;
  HostTask& operator=(const HostTask&) = delete;
};

const char* DriverEntryOneAtATime(const char* a_szTask, const TaskKind& a_kind) {
  if (!s_pdriver.load()) {
    const char* reply = nullptr;
    if (!DrvOpenClosedEntry(a_szTask, &reply)) return reply;
    if (DrvDataEntryUsedFirst()) {
      OSLOG(OS_LOG_PROGRAM, "Cannot use DriverEntry after DataEntry has been used...");
      return DrvRefuseOpen();
    }
    CDriver* driver = OsMemNew(CDriver, &s_pdevdataDriverEntry);
    if (!driver || !driver->IsCreated()) {
      if (driver) OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
      OsMemDelete(driver);
      s_pdevdataDriverEntry = nullptr;
      return DrvRefuseOpen();
    }
    s_pdriver = driver;
  }
  if (a_kind.blCloses) DrvDevDataWithdraw();
  const char* reply = nullptr;
  if (s_pdriver.load()->DriverEntry(a_szTask, &reply)) return DestroyDriver(reply, &s_pdriver);
  DrvDevDataLend(s_pdevdataDriverEntry);
  return DrvReplyOrFail(reply, "DriverEntry returned null...");
}

}  // namespace

const char* DestroyDeviceEvent(const char* a_szReply, CDrvDeviceEvent** a_ppdrvdeviceevent) {
  const char* copy = DrvCopyDestroyReply(s_szReplyDeviceEvent, a_szReply, "a_szReplyTask is NULL...");
  if (*a_ppdrvdeviceevent) {
    OsMemDelete(*a_ppdrvdeviceevent);
    DrvOsServicesStop();
  }
  return copy;
}

OS_EXTERN_C const char* DriverEntry(const char* a_szTask) {
  const OsServicesCall call;
  errno = 0;
  if (!a_szTask) return DrvRefuseNullTask("a_szTask is null");
  const char* reply = nullptr;
  if (PollBeside(a_szTask, &reply)) return reply;
  const HostTask task;
  const TaskKind kind = KindOf(a_szTask);
  std::unique_lock<std::mutex> turn = TakeTurn(kind);
  if (kind.blPolls) AwaitOutputBesideTheTurn(&turn);
  return DrvThreadReply(&t_szReply, DriverEntryOneAtATime(a_szTask, kind));
}

namespace {

const char* DeviceEventOneAtATime(const char* a_szTask) {
  if (!s_pdrvdeviceevent) {
    const char* reply = nullptr;
    if (!DrvOpenClosedEntry(a_szTask, &reply)) return reply;
    s_pdrvdeviceevent = OsMemNew(CDrvDeviceEvent);
    if (!s_pdrvdeviceevent || s_pdrvdeviceevent->Init(a_szTask) != OS_STS_SUCCESS) {
      if (s_pdrvdeviceevent) OSLOG(OS_LOG_PROGRAM, "Init failed...");
      OsMemDelete(s_pdrvdeviceevent);
      return DrvRefuseOpen();
    }
  }
  const char* reply = nullptr;
  if (s_pdrvdeviceevent->DeviceEvent(a_szTask, &reply)) return DestroyDeviceEvent(reply, &s_pdrvdeviceevent);
  return DrvReplyOrFail(reply, "ScannerEntry returned NULL");
}

}  // namespace

OS_EXTERN_C const char* DeviceEvent(const char* a_szTask) {
  const OsServicesCall call;
  errno = 0;
  if (!a_szTask) return DrvRefuseNullTask("a_szXmlTask is NULL...");
  std::lock_guard<std::mutex> turn(s_mutexDeviceEvent);
  return DrvThreadReply(&t_szReplyDeviceEvent, DeviceEventOneAtATime(a_szTask));
}

OS_EXTERN_C void MagicLocalCfgFunction_NotUnique() {}
