// The host-command dispatcher and the handler of the <task> element.
#include "drv/drv_cdrvdispatch.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvcommandfsm.h"
#include "drv/drv_cdrvprocesscommands.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_decimal.h"

namespace {

// A task number of the envelope: 1 to 20 decimal digits whose value the
// database's task numbers can hold.
bool ReadTaskNumber(const char* a_szText, int* a_piNumber) {
  // The length is checked first: strnlen looks at no more than 21 characters, so a longer text is
  // refused however far it runs. The INT_MAX bound keeps the cast to int lossless: 2147483647 is
  // accepted and 2147483648 is refused. The caller's number is written on success alone, so a
  // refused text leaves it as it was.
  unsigned long long value = 0;
  if (strnlen(a_szText, 21) > 20 || !OsDecimalReadUnsignedExact(a_szText, INT_MAX, &value)) return false;
  *a_piNumber = (int)value;
  return true;
}

}  // namespace

// Either allocation may fail, and a constructor has no status to return. The null pointer is left
// in place and Init answers OS_STS_FAIL for it, so the result of Init has to be checked before
// tasks are loaded.
CDrvDispatch::CDrvDispatch() : m_pdrvdispatchimpl(OsMemNew(CDrvDispatchImpl)) {
  if (!m_pdrvdispatchimpl) return;
  m_pdrvdispatchimpl->szTemplate = ms_szGrammar;
  m_pdrvdispatchimpl->posxml = OsMemNew(COsXml);
}

// The command object and the XML object are reached through the body, so the body goes last. The
// state machine and the database are borrowed from the caller of Init and are not deleted here.
CDrvDispatch::~CDrvDispatch() {
  if (!m_pdrvdispatchimpl) return;
  OsMemDelete(m_pdrvdispatchimpl->pdrvprocesscommands);
  OsMemDelete(m_pdrvdispatchimpl->posxml);
  OsMemDelete(m_pdrvdispatchimpl);
}

// Builds the chain a task runs through: the command object is made and initialised, both handler
// objects are registered under their grammar names, and the grammar is loaded last. A failure at
// any step returns at once and leaves what was already made in the body, where the destructor
// deletes it.
EOSSTS CDrvDispatch::Init(CDrvCommandFsm* a_pdrvcommandfsm, CDatabase* a_pdatabase, CDev* a_pdev,
                          CDrvGui* a_pdrvgui, CDriver* a_pdriver) {
  CDrvDispatchImpl* impl = m_pdrvdispatchimpl;
  OS_BODY_OR_RETURN(impl, OS_LOG_PROGRAM, "m_pdrvdispatchimpl is null...", OS_STS_FAIL);
  if (!impl->posxml) return OS_STS_FAIL;
  impl->pdrvcommandfsm = a_pdrvcommandfsm;
  impl->pdatabase = a_pdatabase;
  impl->pdrvprocesscommands = OsMemNew(CDrvProcessCommands);
  if (!impl->pdrvprocesscommands) return OS_STS_FAIL;
  // Every handler needs the command object's body.
  if (!impl->pdrvprocesscommands->HasBody()) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return OS_STS_FAIL;
  }
  EOSSTS sts = impl->pdrvprocesscommands->Init(a_pdrvcommandfsm, a_pdatabase, a_pdev, a_pdrvgui, a_pdriver);
  if (sts != OS_STS_SUCCESS) return sts;
  // The first argument is the prefix that the grammar's bindings use, as in 'this.EnterTask' or
  // 'drvprocesscommands.ExitGet'; renaming one means renaming it in the grammar too. The chain
  // stops at the first failure, and sts then holds that failure for the log.
  if ((sts = impl->posxml->DispatchAddObject("this", "CDrvDispatchImpl", impl)) != OS_STS_SUCCESS ||
      (sts = impl->posxml->DispatchAddObject("drvprocesscommands", "CDrvProcessCommands",
                                             impl->pdrvprocesscommands)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchAddObject failed...<%d>", (int)sts);
    return sts;
  }
  if ((sts = impl->posxml->DispatchLoad(impl->szTemplate)) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "DispatchLoad failed...<%d>", (int)sts);
    return sts;
  }
  return OS_STS_SUCCESS;
}

// Forgets the previous task before it parses, so a failed parse leaves no commands, no admission
// and no stop branch of an earlier task behind. The text is kept as a pointer, not copied: the
// caller must keep it alive and unchanged until ProcessLoaded returns. The command list is
// optional; when given, it is empty after a failure.
EOSSTS CDrvDispatch::Load(const char* a_szTask, CDrvTaskCommands* a_pcommands) {
  CDrvDispatchImpl* impl = m_pdrvdispatchimpl;
  OS_BODY_OR_RETURN(impl, OS_LOG_PROGRAM, "m_pdrvdispatchimpl is null...", OS_STS_FAIL);
  impl->szLoadedTask = nullptr;
  impl->commands.Clear();
  impl->blAdmitted = false;
  impl->iStopBranch = 0;
  if (a_pcommands) a_pcommands->Clear();
  // A null text, a missing XML object and a parse error share one answer, OS_STS_PARSE; the
  // parser's own status is not passed on. Since blAdmitted was just cleared, Failed only logs here
  // and touches no database value.
  if (!a_szTask || !impl->posxml || impl->posxml->DocumentLoad(a_szTask) != OS_STS_SUCCESS)
    return Failed(OS_STS_PARSE, a_szTask);
  // The commands are collected before the walk because EnterTask runs at the start of <task>,
  // ahead of its children, and must already know them all to ask the state machine.
  impl->commands.Read(impl->posxml);
  impl->szLoadedTask = a_szTask;
  if (a_pcommands) *a_pcommands = impl->commands;
  return OS_STS_SUCCESS;
}

EOSSTS CDrvDispatch::Process(const char* a_szTask) {
  const EOSSTS sts = Load(a_szTask, nullptr);
  return sts == OS_STS_SUCCESS ? ProcessLoaded() : sts;
}

// Runs the handlers for the document of the last Load. Each successful Load allows one walk: a
// second call finds no task text and answers OS_STS_PARSE.
EOSSTS CDrvDispatch::ProcessLoaded() {
  CDrvDispatchImpl* impl = m_pdrvdispatchimpl;
  OS_BODY_OR_RETURN(impl, OS_LOG_PROGRAM, "m_pdrvdispatchimpl is null...", OS_STS_FAIL);
  // The task is walked once: its text is the caller's and lasts only this call.
  const char* task = impl->szLoadedTask;
  // Cleared before the walk rather than after it, so a walk that fails cannot be repeated either.
  // The local copy serves the log in Failed.
  impl->szLoadedTask = nullptr;
  if (!task) return OS_STS_PARSE;
  const EOSSTS sts = impl->posxml->Dispatch(impl);
  // Taken for a successful and a failed walk alike, because GetTaskRun hands it out in both cases
  // to tell how far the task got.
  impl->iStopBranch = impl->posxml->DispatchStopBranch();
  return sts == OS_STS_SUCCESS ? sts : Failed(sts, task);
}

// The result points into the dispatcher's own XML object and copies nothing of the document.
// Without a body it is a null document and branch 0.
DrvTaskRun CDrvDispatch::GetTaskRun() {
  CDrvDispatchImpl* impl = m_pdrvdispatchimpl;
  if (!impl) return {nullptr, 0};
  return {impl->posxml, impl->iStopBranch};
}

// A task that stopped: logged, and a failing <setmany> undoes every value
// of its transaction and answers badvalue.  A task the state refused, or
// without a task number, ran no handler: no transaction began, so nothing
// is restored (the values remembered are an earlier setmany's) and its
// reply stays the one written.
EOSSTS CDrvDispatch::Failed(EOSSTS a_eosstsStatus, const char* a_szTask) {
  // The body is used without a check: Load and ProcessLoaded, the two callers, have made sure of
  // it. The status passed in is returned unchanged, so a caller can return the result of this call
  // directly.
  CDrvDispatchImpl* impl = m_pdrvdispatchimpl;
  OSLOGDBG(OS_LOG_INFO, "DocumentLoadAndDispatch failed...<%d>", (int)a_eosstsStatus);
  OSLOGDBG(OS_LOG_INFO, "a_szXml = %s", a_szTask ? a_szTask : "");
  // All three conditions are needed. If the third <set> of an admitted <setmany> fails, the values
  // of the first two are put back and the reply becomes badvalue; a failing task without <setmany>
  // keeps the values and the reply its handlers left.
  if (impl->blAdmitted && impl->commands.Has(DRV_TASKCOMMAND_SETMANY) && impl->pdatabase) {
    impl->pdatabase->RestoreAll();
    impl->pdatabase->ClearDbState(DB_STATE_HOSTCOMMAND);
    impl->pdatabase->CreateTaskReportStatus("badvalue", nullptr, true);
  }
  return a_eosstsStatus;
}

// The gate in front of the command handlers: it reads the host's number, numbers the task and asks
// the state machine. A failure returned from here ends the walk before a child element's handler
// runs.
EOSSTS CDrvDispatchImpl::EnterTask(OsXmlCallback* a_posxmlcallback) {
  // Room for the 20 digits that ReadTaskNumber accepts, plus the terminator.
  char id[21];
  int hostId = 0;
  if (a_posxmlcallback->posxml->NodeGetProperty("id", id, sizeof id) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "Failure:  Unable to get Task Id from XML task.");
    return OS_STS_FAIL;
  }
  OSLOGDBG(OS_LOG_TRACE, "Task Id from input task %s", id);
  if (!ReadTaskNumber(id, &hostId)) {
    OSLOG(OS_LOG_ERROR, "Failure:  Task Id out of range...<%s>", id);
    return OS_STS_FAIL;
  }
  if (!pdatabase) return OS_STS_FAIL;
  OSLOGDBG(OS_LOG_TRACE, "TaskId = %d, ReplyId = %d", pdatabase->GetTaskId(), hostId);
  // Two numbers are kept apart: the driver's own count goes up by one, and the host's number is
  // stored for the reply. With a count of 7 and a host id of 42, the task becomes 8 and the reply
  // id 42. This comes before the state check, so a task refused as invalidstate is counted too,
  // while one with an unreadable id is not.
  pdatabase->SetTaskId(pdatabase->GetTaskId() + 1);
  pdatabase->SetReplyId(hostId);
  // Without a state machine every command is admitted. The commands asked about are those Load
  // read from this same document.
  if (pdrvcommandfsm && !pdrvcommandfsm->CheckValidState(&commands, nullptr)) {
    OSLOG(OS_LOG_ERROR, "Failure:  Command not allowed in current state.");
    pdatabase->CreateTaskReportStatus("invalidstate", nullptr, true);
    return OS_STS_FAIL;
  }
  // Set once nothing more can refuse the task. Setting it earlier would let Failed restore the
  // values of an earlier <setmany> for a task that changed nothing.
  blAdmitted = true;
  return OS_STS_SUCCESS;
}

// The static entry for the walk, which has no object of its own to call a member on. The cast
// relies on pvObject being the body that Init registered as "this".
EOSSTS CDrvDispatchImpl::CDrvDispatchImpl_EnterTask(OsXmlCallback* a_posxmlcallback) {
  return static_cast<CDrvDispatchImpl*>(a_posxmlcallback->pvObject)->EnterTask(a_posxmlcallback);
}
