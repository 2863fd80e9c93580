// The task entry points DriverEntry and DeviceEvent, the process-wide
// objects behind them, and the answers every entry gives while closed and
// when it ends.  A host that calls an entry point from more than one thread
// is served one call at a time all the same, each thread with its own copy
// of its reply; the event-list polls of DriverEntry run beside its task.
// A task that ends the scan or the session first makes a call waiting for
// the scan's output give up its wait: no call outlives the scan or the
// object it runs in.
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

bool TaskHas(const char* a_szTask, int a_iCommand) {
  CDrvTaskCommands commands;
  commands.Scan(a_szTask);
  return commands.Has(a_iCommand);
}

// A task that ends the scan or the session, or stops the scan: a call
// waiting for the scan's output gives way to it.
bool EndsTheScan(const char* a_szTask) {
  CDrvTaskCommands commands;
  commands.Scan(a_szTask);
  for (int command : {DRV_COMMAND_SCANEND, DRV_COMMAND_SCANREQUESTSTOP, DRV_COMMAND_SESSIONEND,
                      DRV_COMMAND_SESSIONBOUNCE, DRV_COMMAND_INTERFACECLOSE})
    if (commands.Has(command)) return true;
  return false;
}

const char* DriverEntryOneAtATime(const char* a_szTask) {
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
  // DataEntry leaves the device data before the close takes it down.
  if (TaskHas(a_szTask, DRV_COMMAND_INTERFACECLOSE)) DrvDevDataWithdraw();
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
  errno = 0;
  if (!a_szTask) return DrvRefuseNullTask("a_szTask is null");
  const char* reply = nullptr;
  if (PollBeside(a_szTask, &reply)) return reply;
  const bool ending = EndsTheScan(a_szTask);
  if (ending) DevOutputEndArriving();
  std::lock_guard<std::mutex> lock(s_mutexCalls);
  if (ending) DevOutputEndLetIn();
  reply = DriverEntryOneAtATime(a_szTask);
  t_szReply = reply ? reply : "";
  return t_szReply.c_str();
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
  errno = 0;
  if (!a_szTask) return DrvRefuseNullTask("a_szXmlTask is NULL...");
  std::lock_guard<std::mutex> turn(s_mutexDeviceEvent);
  return DrvThreadReply(&t_szReplyDeviceEvent, DeviceEventOneAtATime(a_szTask));
}

OS_EXTERN_C void MagicLocalCfgFunction_NotUnique() {}
