// The driver object: its parts, and the road of one host task.
#include "drv/drv_cdriver.h"

#include <climits>
#include <cstring>
#include <mutex>
#include <new>
#include <string>

#include "db/db_cdatabase.h"
#include "db/db_cdbversion.h"
#include "dev/dev_cdev.h"
#include "drv/drv_cdriverstate.h"
#include "drv/drv_cdrvassistant.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvdispatch.h"
#include "drv/drv_cdrvfbafteradf.h"
#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosusb.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"

namespace {

// A number of the task envelope that the task numbers can hold.
bool EnvelopeNumber(bool (*a_pfnRead)(const char*, unsigned long*), const char* a_szTask, int* a_piNumber) {
  unsigned long value = 0;
  if (!a_pfnRead(a_szTask, &value) || value > (unsigned long)INT_MAX) return false;
  *a_piNumber = (int)value;
  return true;
}

void LogReply(const char* a_szReply) { OSLOGDBG(OS_LOG_TASK, "<DRV2CALLER>%s</DRV2CALLER>", a_szReply); }

// Each polling thread's copy of its event-list reply.
thread_local std::string t_szEventReply;

}  // namespace

CDriver::CDriver(CDevData** a_ppdevdataPublished) : m_pdriverstate(new (std::nothrow) DriverState()) {
  if (!m_pdriverstate) {
    OSLOG(OS_LOG_PROGRAM, "Nope nope nope...");
    return;
  }
  if (Init(a_ppdevdataPublished) != OS_STS_SUCCESS) {
    delete m_pdriverstate;
    m_pdriverstate = nullptr;
  }
}

CDriver::~CDriver() {
  if (!m_pdriverstate) return;
  Cleanup();
  delete m_pdriverstate;
  m_pdriverstate = nullptr;
}

EOSSTS CDriver::Init(CDevData** a_ppdevdataPublished) {
  DriverState* st = m_pdriverstate;
  st->drvguiinterfacelock.edrvguiaction = DRV_GUIACTION_INTERFACELOCK;
  COsString::SStrCpy(st->drvguiinterfacelock.szCaller, sizeof st->drvguiinterfacelock.szCaller, "DriverEntry");
  st->drvguiinterfaceunlock.edrvguiaction = DRV_GUIACTION_INTERFACEUNLOCK;
  st->drvguiinterfaceunlock.szCaller[0] = 0;

  st->posxmltaskReply = OsMemNew(COsXmlTask, nullptr, DRV_REPLY_TASK_SIZE);
  if (st->posxmltaskReply) st->posxmltaskEventReply = OsMemNew(COsXmlTask, "ReportEventReply", DRV_EVENT_REPLY_TASK_SIZE);
  if (st->posxmltaskEventReply) st->pdatabase = OsMemNew(CDatabase);
  if (st->pdatabase && !st->pdatabase->IsConstructed()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    OsMemDelete(st->pdatabase);
  }
  if (st->pdatabase) st->pdrvdispatch = OsMemNew(CDrvDispatch);
  if (st->pdrvdispatch) st->pdev = OsMemNew(CDev, st->pdatabase, this, AdfToFlatbedProc, nullptr, a_ppdevdataPublished);
  if (st->pdev) st->pdrvgui = OsMemNew(CDrvGui, st->pdatabase, st->pdev, this);
  if (st->pdrvgui) st->pdrvassistant = OsMemNew(CDrvAssistant, st->pdatabase, this);
  if (st->pdrvassistant) st->pdrvcommandfsm = OsMemNew(CDrvCommandFsm, st->pdrvgui);
  if (!st->pdrvcommandfsm) {
    Cleanup();
    return OS_STS_FAIL;
  }
  st->pdev->RegisterPnpchangeProc(PnpChangeProc, this);
  // The driver opens even when its handlers cannot be bound: every task is
  // then answered fail.
  EOSSTS sts = st->pdrvdispatch->Init(st->pdrvcommandfsm, st->pdatabase, st->pdev, st->pdrvgui, this);
  if (sts != OS_STS_SUCCESS) OSLOGDBG(OS_LOG_INFO, "Init failed...%d", (int)sts);
  if (g_poscfg && st->pdatabase->GetDbVersion()) st->pdatabase->GetDbVersion()->SetVersionDriver(g_poscfg->GetVersion());
  return OS_STS_SUCCESS;
}

void CDriver::Cleanup() {
  DriverState* st = m_pdriverstate;
  // The GUI's and the assistant's threads run their commands on the device
  // facade and the database: they end before anything is deleted, also when
  // the driver goes without its interface closed.  The device's threads
  // still show their messages until the device facade is gone: the bridge
  // retires first, so that none of them makes a GUI on the facade being
  // deleted or waits for one.
  if (st->pdrvgui) st->pdrvgui->Retire();
  CDrvGuiBase stop = {DRV_GUIACTION_STOP};
  if (st->pdrvgui) st->pdrvgui->Action(DRV_GUIACTION_STOP, &stop);
  if (st->pdrvassistant) st->pdrvassistant->Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  // The continuation threads work on the device facade: they go first.
  OsMemDelete(st->pdrvfbafteradf);
  DeleteAdfToFlatbedThread();
  OsMemDelete(st->pdev);
  OsMemDelete(st->pdrvdispatch);
  OsMemDelete(st->pdrvcommandfsm);
  OsMemDelete(st->pdrvassistant);
  OsMemDelete(st->pdrvgui);
  OsMemDelete(st->pdatabase);
  OsMemDelete(st->posxmltaskEventReply);
  OsMemDelete(st->posxmltaskReply);
  OsMemFree(st->devicelog.pData);
  st->devicelog.pData = nullptr;
}

CDrvAssistant* CDriver::GetDrvAssistant() { return m_pdriverstate ? m_pdriverstate->pdrvassistant : nullptr; }
DeviceLog* CDriver::GetDeviceLog() { return m_pdriverstate ? &m_pdriverstate->devicelog : nullptr; }
bool CDriver::GotImage() { return m_pdriverstate && m_pdriverstate->blGotImage; }
void CDriver::SetGotImage(bool a_blGotImage) {
  if (m_pdriverstate) m_pdriverstate->blGotImage = a_blGotImage;
}

EOSSTS CDriver::ImageQueuePush(bool a_blFlag, EDEVSTS a_edevsts, const char* a_szText) {
  if (!m_pdriverstate || !m_pdriverstate->pdev) return OS_STS_SUCCESS;
  return (EOSSTS)m_pdriverstate->pdev->ImageQueuePush(a_blFlag, a_edevsts, a_szText);
}

void CDriver::InterfaceLock() {
  DriverState* st = m_pdriverstate;
  if (st->pdrvgui) st->pdrvgui->Action(DRV_GUIACTION_INTERFACELOCK, &st->drvguiinterfacelock);
}

void CDriver::InterfaceUnlock(const char* a_szCaller) {
  DriverState* st = m_pdriverstate;
  if (!st->pdrvgui) return;
  COsString::SStrCpy(st->drvguiinterfaceunlock.szCaller, sizeof st->drvguiinterfaceunlock.szCaller, a_szCaller);
  st->pdrvgui->Action(DRV_GUIACTION_INTERFACEUNLOCK, &st->drvguiinterfaceunlock);
}

// A reply the driver object writes itself answers the host's task: the task
// number advances and the reply number is the host's.
void CDriver::WriteStatusReply(const char* a_szTask, const char* a_szStatus) {
  CDatabase* database = m_pdriverstate->pdatabase;
  int hostId = 0;
  EnvelopeNumber(COsXml::GetTaskPropertyId, a_szTask, &hostId);
  database->SetTaskId(database->GetTaskId() + 1);
  database->SetReplyId(hostId);
  database->CreateTaskReportStatus(a_szStatus, nullptr, true);
}

const char* CDriver::AnswerAndUnlock(const char* a_szTask, const char* a_szStatus, const char* a_szCaller) {
  WriteStatusReply(a_szTask, a_szStatus);
  const char* reply = m_pdriverstate->pdatabase->GetXmlTask()->GetTaskBuffer();
  LogReply(reply);
  InterfaceUnlock(a_szCaller);
  return reply;
}

bool CDriver::CheckForGetEvent(const char* a_szTask, const char** a_pszReply) {
  DriverState* st = m_pdriverstate;
  // Most tasks are not polls: only a task that mentions the list is parsed.
  if (!st || !st->pdev || !a_szTask || !strstr(a_szTask, "eventlist")) return false;
  CDrvTaskCommands commands;
  if (commands.Parse(a_szTask) != OS_STS_SUCCESS || !commands.IsEventListPoll()) return false;
  // Both numbers are held whole (64 bits) and echoed; a number beyond 64
  // bits makes no poll.
  unsigned long hostId = 0, hostReply = 0;
  if (!COsXml::GetTaskPropertyId(a_szTask, &hostId) || !COsXml::GetTaskPropertyReply(a_szTask, &hostReply))
    return false;
  OSLOGDBG(OS_LOG_DEVICE, " ");
  OSLOGDBG(OS_LOG_TASK, "<CALLER2DRV>%s</CALLER2DRV>", a_szTask);
  {
    // One poll at a time takes the events and writes and copies its reply:
    // the builder's length and positions are one for every thread, and the
    // events a poll took from the table are in no other reply.  Only polls
    // take this lock, so a poll never waits behind a host task.
    std::lock_guard<std::mutex> lock(st->mutexEventReply);
    COsXmlTask* task = st->posxmltaskEventReply;
    task->Clear();
    st->pdev->GetDriverEvent(task);
    // A poll is always answered: fail when the device layer wrote nothing.
    if (task->Size() == 0) {
      task->StartTask(0, 0, "fail");
      task->FinalizeTask();
    }
    task->WriteIdField(hostId);
    task->WriteReplyField(hostReply);
    const char* text = task->GetTaskBuffer();
    t_szEventReply = text ? text : "";
  }
  *a_pszReply = t_szEventReply.c_str();
  LogReply(*a_pszReply);
  return true;
}

// Whether the task takes the device resource lock for its run.  With a
// session open and the device offline, a task that would take it is
// answered disconnected instead, except a device-status notification.
bool CDriver::NeedsDeviceLock(const CDrvTaskCommands& a_commands, bool* a_pblDisconnected) {
  *a_pblDisconnected = false;
  static const int kWithoutLock[] = {DRV_COMMAND_INTERFACEOPEN, DRV_COMMAND_SESSIONBEGIN,
                                     DRV_COMMAND_INTERFACECLOSE, DRV_TASKCOMMAND_RESOURCEUNLOCK,
                                     DRV_COMMAND_SCANEND,        DRV_COMMAND_SESSIONEND,
                                     DRV_COMMAND_UIEND};
  for (int command : kWithoutLock)
    if (a_commands.Has(command)) return false;
  if (a_commands.Has(DRV_COMMAND_EXPORT)) return !a_commands.IsExportStatus();
  const bool sessionOpen = g_poslog && g_poslog->GetDsState() > 3;
  if (sessionOpen && m_pdriverstate->pdatabase->GetCurrentLongFromId(DB_ID_DEVICEONLINE) != 2) {
    if (a_commands.Has(DRV_COMMAND_NOTIFYDEVICESTATUS)) return false;
    *a_pblDisconnected = true;
    return false;
  }
  return true;
}

// Takes the device lock for the task.  False, with the reply written and the
// interface unlocked, when the task is not to run; a task that must reach
// the device layer even so goes on without the lock.
bool CDriver::LockDevice(const CDrvTaskCommands& a_commands, const char* a_szTask, const char** a_pszReply,
                         bool* a_pblTaken) {
  const EDEVSTS sts = m_pdriverstate->pdev->ResourceLock();
  *a_pblTaken = sts == DEV_STS_SUCCESS;
  if (*a_pblTaken) return true;
  OSLOG(OS_LOG_ERROR, "ResourceLock failed...");
  OSLOG(OS_LOG_ERROR, "Failed to lock the resource %d", (int)sts);
  OSLOG(OS_LOG_ERROR, "<CALLER2DRV>%s</CALLER2DRV>", a_szTask);
  if (a_commands.Has(DRV_COMMAND_SESSIONEND) || a_commands.Has(DRV_COMMAND_INTERFACECLOSE) ||
      a_commands.Has(DRV_COMMAND_NOTIFYDEVICESTATUS))
    return true;
  const char* word = sts == DEV_STS_BUSY ? "busy" : sts == DEV_STS_NOTOWNER ? "notowner" : "fail";
  *a_pszReply = AnswerAndUnlock(a_szTask, word, "DriverEntry.busy");
  return false;
}

// The reply of a dispatched task.  Every task is answered: a task that
// could not be parsed, or whose handlers wrote nothing, gets a fresh status
// reply of its own.
const char* CDriver::FinishReply(const char* a_szTask, EOSSTS a_eosstsStatus) {
  CDatabase* database = m_pdriverstate->pdatabase;
  if (a_eosstsStatus == OS_STS_PARSE)
    WriteStatusReply(a_szTask, "fail");
  else if (database->GetXmlTask()->Size() == 0)
    WriteStatusReply(a_szTask, a_eosstsStatus == OS_STS_SUCCESS ? "success" : "fail");
  const char* reply = database->GetXmlTask()->GetTaskBuffer();
  LogReply(reply);
  return reply;
}

// The device side of a task's admission: the offline check, the resource
// lock commands the driver object answers itself, the wait for the WIA
// bridge and the device lock.  False when the task has been answered (and
// the interface unlocked) without running.
bool CDriver::PrepareDevice(const CDrvTaskCommands& a_commands, const char* a_szTask, const char** a_pszReply,
                            bool* a_pblLockTaken) {
  DriverState* st = m_pdriverstate;
  bool disconnected = false;
  const bool needsLock = NeedsDeviceLock(a_commands, &disconnected);
  if (disconnected) {
    *a_pszReply = AnswerAndUnlock(a_szTask, "disconnected", "DriverEntry.resourcelock");
    return false;
  }
  if (a_commands.Has(DRV_TASKCOMMAND_RESOURCELOCK)) {
    // Only a lock that was had keeps the device lock across tasks.
    const bool locked = st->pdev->ResourceLock() == DEV_STS_SUCCESS;
    if (locked) st->blHostHoldsResourceLock = true;
    *a_pszReply = AnswerAndUnlock(a_szTask, locked ? "success" : "fail", "DriverEntry.resourcelock");
    return false;
  }
  if (a_commands.Has(DRV_TASKCOMMAND_RESOURCEUNLOCK)) {
    st->pdev->ResourceUnlock();
    *a_pszReply = AnswerAndUnlock(a_szTask, "success", "DriverEntry.resourcelock");
    return false;
  }
  if (a_commands.Has(DRV_COMMAND_SESSIONBEGIN) && !COsCfg::IsWia() &&
      !COsUsb::IsVsScannerServiceAvailable(false, nullptr))
    COsUsb::WaitForWia(nullptr);
  return !needsLock || st->blHostHoldsResourceLock || LockDevice(a_commands, a_szTask, a_pszReply, a_pblLockTaken);
}

// The device lock taken for the task goes; without one, a <scanend>
// releases the lock held since <scanbegin>, unless the host holds it.
void CDriver::ReleaseDevice(const CDrvTaskCommands& a_commands, bool a_blLockTaken) {
  DriverState* st = m_pdriverstate;
  if (a_blLockTaken || (!st->blHostHoldsResourceLock && a_commands.Has(DRV_COMMAND_SCANEND)))
    st->pdev->ResourceUnlock();
}

bool CDriver::DriverEntry(const char* a_szTask, const char** a_pszReply) {
  DriverState* st = m_pdriverstate;
  *a_pszReply = COsXmlTask::ReportStatusFail();
  if (!st) return true;
  if (CheckForGetEvent(a_szTask, a_pszReply)) return false;
  OSLOGDBG(OS_LOG_DEVICE, " ");
  OSLOGDBG(OS_LOG_TASK, "<CALLER2DRV>%s</CALLER2DRV>", a_szTask);
  InterfaceLock();
  st->pdatabase->GetXmlTask()->Clear();

  CDrvTaskCommands commands;
  EOSSTS sts = st->pdrvdispatch->Load(a_szTask, &commands);
  // Only the open that made this object, still Closed, ends it when it
  // fails: an open sent to an open driver is refused and leaves it as it is.
  const bool opening = st->pdrvcommandfsm->GetCurrentState() == DRV_STATE_CLOSED;
  bool lockTaken = false;
  if (sts == OS_STS_SUCCESS) {
    if (!PrepareDevice(commands, a_szTask, a_pszReply, &lockTaken)) return false;
    sts = st->pdrvdispatch->ProcessLoaded();
    st->pdrvcommandfsm->ChangeState(st->pdrvdispatch->GetTaskRun());
  }
  *a_pszReply = FinishReply(a_szTask, sts);
  ReleaseDevice(commands, lockTaken);
  InterfaceUnlock("DriverEntry.normal");
  return commands.Has(DRV_COMMAND_INTERFACECLOSE) ||
         (opening && sts == OS_STS_FAIL && commands.Has(DRV_COMMAND_INTERFACEOPEN));
}

EOSSTS CDriver::PnpChangeProc(void* a_pvCallBackData) {
  DevCallBackData* data = static_cast<DevCallBackData*>(a_pvCallBackData);
  if (data && data->pvArg) static_cast<CDriver*>(data->pvArg)->PnpChange(data);
  return OS_STS_SUCCESS;
}
