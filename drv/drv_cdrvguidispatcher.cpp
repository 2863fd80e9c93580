// The GUI command dispatcher: the "DriverGuiDispatcher" thread empties the
// reader's ring, looks every command of a task up in the sorted table of
// the GUI's 71 commands and runs its handler under the interface lock; and
// the reply envelope every handler answers with.
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "db/db_cdatabase.h"
#include "drv/drv_cdrvguiimpl.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_coslog.h"
#include "os/os_cosstring.h"
#include "os/os_costhread.h"
#include "os/os_cosxml.h"

namespace {

// The longest the dispatcher sleeps between two looks at the ring. Running out is a normal
// outcome, so the loop simply tests its slot again.
const int kRingWaitMs = 1000;
// A thread command that ends the dispatcher loop without an error line, exactly as a halt does.
const EOSTHREADCMD kThreadCmdQuiet = static_cast<EOSTHREADCMD>(5);
// Room for a whole status reply. The envelope line takes 91 characters and the longest status
// word, "badvalue", brings the total to 159, so nothing is cut off at 512.
const unsigned long kStatusReplySize = 512;

// Makes a free function out of a handler method, because the table stores plain function pointers.
// The object comes in as the first argument, and the handler's status is passed back unchanged.
// The macro is undefined again after its last use.
#define DRV_GUI_DELEGATE(handler)                                                                  \
  EOSSTS handler##Delegate(CDrvGuiImpl* a_pdrvguiimpl, COsXml* a_posxml, long long a_i64TaskId) { \
    return a_pdrvguiimpl->handler(a_posxml, a_i64TaskId);                                          \
  }

// There are 61 of these adapters for 71 commands, because eleven rows share
// DispatchEcdoCustomDelegate. A new handler needs its line here before a table row can name its
// delegate.
DRV_GUI_DELEGATE(DispatcherAutoColorLearn)
DRV_GUI_DELEGATE(DispatcherCalibrateBegin)
DRV_GUI_DELEGATE(DispatcherCalibrateEnd)
DRV_GUI_DELEGATE(DispatcherCalibrateReset)
DRV_GUI_DELEGATE(DispatcherCalibrateRun)
DRV_GUI_DELEGATE(DispatcherClearLog)
DRV_GUI_DELEGATE(DispatcherCreate)
DRV_GUI_DELEGATE(DispatcherDestroy)
DRV_GUI_DELEGATE(DispatcherDiagnosticBegin)
DRV_GUI_DELEGATE(DispatcherDiagnosticEnd)
DRV_GUI_DELEGATE(DispatcherDiagnosticRun)
DRV_GUI_DELEGATE(DispatcherDialogCleared)
DRV_GUI_DELEGATE(DispatcherDownloadBegin)
DRV_GUI_DELEGATE(DispatcherDownloadEnd)
DRV_GUI_DELEGATE(DispatcherDownloadRun)
DRV_GUI_DELEGATE(DispatcherEcdoCustomBegin)
DRV_GUI_DELEGATE(DispatcherEcdoCustomEnd)
DRV_GUI_DELEGATE(DispatcherEcdoCustomLearnVariability)
DRV_GUI_DELEGATE(DispatcherExport)
DRV_GUI_DELEGATE(DispatcherGet)
DRV_GUI_DELEGATE(DispatcherGetAllCameraWindowValues)
DRV_GUI_DELEGATE(DispatcherGetAllVersions)
DRV_GUI_DELEGATE(DispatcherGetLabels)
DRV_GUI_DELEGATE(DispatcherGetLogDirectory)
DRV_GUI_DELEGATE(DispatcherGetRegistered)
DRV_GUI_DELEGATE(DispatcherGetValues)
DRV_GUI_DELEGATE(DispatcherGetValuesRegistered)
DRV_GUI_DELEGATE(DispatcherImageEnd)
DRV_GUI_DELEGATE(DispatcherImport)
DRV_GUI_DELEGATE(DispatcherMessageCleared)
DRV_GUI_DELEGATE(DispatcherPassThroughZibro)
DRV_GUI_DELEGATE(DispatcherQuerySimulation)
DRV_GUI_DELEGATE(DispatcherQuerySupport)
DRV_GUI_DELEGATE(DispatcherRegister)
DRV_GUI_DELEGATE(DispatcherRename)
DRV_GUI_DELEGATE(DispatcherReportVersionUser)
DRV_GUI_DELEGATE(DispatcherRequestCancel)
DRV_GUI_DELEGATE(DispatcherRequestOk)
DRV_GUI_DELEGATE(DispatcherRequestPreview)
DRV_GUI_DELEGATE(DispatcherRequestPreviewCancel)
DRV_GUI_DELEGATE(DispatcherRequestScan)
DRV_GUI_DELEGATE(DispatcherRequestScanCancel)
DRV_GUI_DELEGATE(DispatcherReset)
DRV_GUI_DELEGATE(DispatcherResetScanner)
DRV_GUI_DELEGATE(DispatcherSet)
DRV_GUI_DELEGATE(DispatcherSetDebug)
DRV_GUI_DELEGATE(DispatcherSetSimulation)
DRV_GUI_DELEGATE(DispatcherSetValue)
DRV_GUI_DELEGATE(DispatcherSetValueList)
DRV_GUI_DELEGATE(DispatcherSortmgrSend)
DRV_GUI_DELEGATE(DispatcherStampGraphicAdd)
DRV_GUI_DELEGATE(DispatcherStampGraphicDelete)
DRV_GUI_DELEGATE(DispatcherStampTextRemember)
DRV_GUI_DELEGATE(DispatcherStampTextRestore)
DRV_GUI_DELEGATE(DispatcherUiReady)
DRV_GUI_DELEGATE(DispatcherUiVisible)
DRV_GUI_DELEGATE(DispatcherUpdateResume)
DRV_GUI_DELEGATE(DispatcherUpdateSuspend)
DRV_GUI_DELEGATE(DispatcherWindowAdd)
DRV_GUI_DELEGATE(DispatcherWindowDelete)
DRV_GUI_DELEGATE(DispatchEcdoCustom)

#undef DRV_GUI_DELEGATE

bool RowLess(const DrvGuiDispatcherRow& a_left, const DrvGuiDispatcherRow& a_right) {
  // Compares unsigned bytes and is case-sensitive. The sort check and the binary search must both
  // use this same order, or the search could miss rows that exist.
  return strcmp(a_left.szCommand, a_right.szCommand) < 0;
}

// A task number read as a base-10 number; 0 when it is none or too large.
long long TaskNumber(const char* a_szText) {
  // Receives the place where the number stopped. If that is still the start of the text, no digits
  // were found.
  char* end = nullptr;
  // strtoll reports overflow through errno but does not clear it on success, so an old error would
  // otherwise turn a good number into 0.
  errno = 0;
  // The base is given as 10, so leading zeros do not make the number octal: "00000000000000000042"
  // gives 42.
  const long long value = strtoll(a_szText, &end, 10);
  // Negative numbers count as no task number too, so a caller sees 0 or a positive value.
  if (end == a_szText || errno != 0 || value < 0) return 0;
  return value;
}

}  // namespace

// In plain ascending byte order of the names, as the look-up needs.
DrvGuiDispatcherRow s_drvdispatchertable[] = {
    {"autocolorlearn", DispatcherAutoColorLearnDelegate},
    {"calibratebegin", DispatcherCalibrateBeginDelegate},
    {"calibrateend", DispatcherCalibrateEndDelegate},
    {"calibratereset", DispatcherCalibrateResetDelegate},
    {"calibraterun", DispatcherCalibrateRunDelegate},
    {"clearlog", DispatcherClearLogDelegate},
    {"create", DispatcherCreateDelegate},
    {"destroy", DispatcherDestroyDelegate},
    {"diagnosticbegin", DispatcherDiagnosticBeginDelegate},
    {"diagnosticend", DispatcherDiagnosticEndDelegate},
    {"diagnosticrun", DispatcherDiagnosticRunDelegate},
    {"dialogcleared", DispatcherDialogClearedDelegate},
    {"downloadbegin", DispatcherDownloadBeginDelegate},
    {"downloadend", DispatcherDownloadEndDelegate},
    {"downloadrun", DispatcherDownloadRunDelegate},
    {"ecdocustombegin", DispatcherEcdoCustomBeginDelegate},
    {"ecdocustomdelete", DispatchEcdoCustomDelegate},
    {"ecdocustomend", DispatcherEcdoCustomEndDelegate},
    {"ecdocustomexport", DispatchEcdoCustomDelegate},
    {"ecdocustomimport", DispatchEcdoCustomDelegate},
    {"ecdocustomlearnvariability", DispatcherEcdoCustomLearnVariabilityDelegate},
    {"ecdocustomnew", DispatchEcdoCustomDelegate},
    {"ecdocustomrename", DispatchEcdoCustomDelegate},
    {"ecdocustomreset", DispatchEcdoCustomDelegate},
    {"ecdocustomsave", DispatchEcdoCustomDelegate},
    {"ecdocustomsettingsmultiple", DispatchEcdoCustomDelegate},
    {"ecdocustomsettingssingle", DispatchEcdoCustomDelegate},
    {"export", DispatcherExportDelegate},
    {"get", DispatcherGetDelegate},
    {"getallcamerawindowvalues", DispatcherGetAllCameraWindowValuesDelegate},
    {"getallversions", DispatcherGetAllVersionsDelegate},
    {"getecdo", DispatchEcdoCustomDelegate},
    {"getecdocustom", DispatchEcdoCustomDelegate},
    {"getlabels", DispatcherGetLabelsDelegate},
    {"getlogdirectory", DispatcherGetLogDirectoryDelegate},
    {"getregistered", DispatcherGetRegisteredDelegate},
    {"getvalues", DispatcherGetValuesDelegate},
    {"getvaluesregistered", DispatcherGetValuesRegisteredDelegate},
    {"imageend", DispatcherImageEndDelegate},
    {"import", DispatcherImportDelegate},
    {"messagecleared", DispatcherMessageClearedDelegate},
    {"passthroughzibro", DispatcherPassThroughZibroDelegate},
    {"querysimulation", DispatcherQuerySimulationDelegate},
    {"querysupport", DispatcherQuerySupportDelegate},
    {"register", DispatcherRegisterDelegate},
    {"rename", DispatcherRenameDelegate},
    {"reportversionuser", DispatcherReportVersionUserDelegate},
    {"requestcancel", DispatcherRequestCancelDelegate},
    {"requestok", DispatcherRequestOkDelegate},
    {"requestpreview", DispatcherRequestPreviewDelegate},
    {"requestpreviewcancel", DispatcherRequestPreviewCancelDelegate},
    {"requestscan", DispatcherRequestScanDelegate},
    {"requestscancancel", DispatcherRequestScanCancelDelegate},
    {"reset", DispatcherResetDelegate},
    {"resetscanner", DispatcherResetScannerDelegate},
    {"set", DispatcherSetDelegate},
    {"setdebug", DispatcherSetDebugDelegate},
    {"setsimulation", DispatcherSetSimulationDelegate},
    {"setvalue", DispatcherSetValueDelegate},
    {"setvaluelist", DispatcherSetValueListDelegate},
    {"sortmgrsend", DispatcherSortmgrSendDelegate},
    {"stampgraphicadd", DispatcherStampGraphicAddDelegate},
    {"stampgraphicdelete", DispatcherStampGraphicDeleteDelegate},
    {"stamptextremember", DispatcherStampTextRememberDelegate},
    {"stamptextrestore", DispatcherStampTextRestoreDelegate},
    {"uiready", DispatcherUiReadyDelegate},
    {"uivisible", DispatcherUiVisibleDelegate},
    {"updateresume", DispatcherUpdateResumeDelegate},
    {"updatesuspend", DispatcherUpdateSuspendDelegate},
    {"windowadd", DispatcherWindowAddDelegate},
    {"windowdelete", DispatcherWindowDeleteDelegate},
};

// Taken from the array itself, so the search and the sort check follow the table when rows are
// added.
const unsigned int g_u32DrvDispatcherTableSize = sizeof s_drvdispatchertable / sizeof s_drvdispatchertable[0];
// Adding or dropping a row without changing this number stops the build. It guards only the count;
// the order of the rows is checked at run time, when the dispatcher thread starts.
static_assert(sizeof s_drvdispatchertable / sizeof s_drvdispatchertable[0] == 71, "the GUI has 71 commands");

// Binary search by exact name, with null for an unknown command. The name must not be null, since
// strcmp reads it.
const DrvGuiDispatcherRow* DrvDispatcherTableFind(const char* a_szCommand) {
  // Only the name of this key is compared, so its handler can stay null.
  const DrvGuiDispatcherRow key = {a_szCommand, nullptr};
  const DrvGuiDispatcherRow* begin = s_drvdispatchertable;
  const DrvGuiDispatcherRow* end = begin + g_u32DrvDispatcherTableSize;
  const DrvGuiDispatcherRow* row = std::lower_bound(begin, end, key, RowLess);
  // lower_bound gives the first row that is not less than the name, which need not be a match:
  // "getv" lands on "getvalues" and is refused by the strcmp. A name after "windowdelete" lands on
  // the end, which must be tested before the row is read.
  return row != end && strcmp(row->szCommand, a_szCommand) == 0 ? row : nullptr;
}

// Turns a status into the word the reply carries. Any status without a case of its own is reported
// as "fail", so a new one needs a case here to be told apart.
const char* DrvGuiStatusWord(EDRVSTS a_edrvsts) {
  switch (a_edrvsts) {
    case DRV_STS_SUCCESS:
      return "success";
    case DRV_STS_BADVALUE:
      return "badvalue";
    case DRV_STS_BADCMD:
      return "badcmd";
    default:
      return "fail";
  }
}

// Starts a reply by overwriting whatever the buffer held, so it has to come before CmdStatus and
// TaskEnd, which append. The task number goes into "reply" as 20 digits, 42 becoming
// 00000000000000000042, while "bytes" and "id" keep placeholders of the same width that are
// replaced later without moving the text.
int CDrvGuiImpl::TaskBegin(char* a_szReply, unsigned long a_u32Size, long long a_i64TaskId) {
  return COsString::SStrPrintf(a_szReply, a_u32Size,
                               "<task bytes='@2222222222222222222' id='@1111111111111111111' reply='%020lld'>\n",
                               a_i64TaskId);
}

// Appends one status block, so the buffer must already hold a terminated text from TaskBegin. The
// word comes from a fixed set without markup characters and therefore needs no escaping.
void CDrvGuiImpl::CmdStatus(char* a_szReply, unsigned long a_u32Size, EDRVSTS a_edrvsts) {
  COsString::SStrCat(a_szReply, a_u32Size, "\t<reportstatus>\n");
  COsString::SStrCatf(a_szReply, a_u32Size, "\t\t<status>%s</status>\n", DrvGuiStatusWord(a_edrvsts));
  COsString::SStrCat(a_szReply, a_u32Size, "\t</reportstatus>\n");
}

// Closes the envelope. Nothing may be appended after it, as the task element ends here.
void CDrvGuiImpl::TaskEnd(char* a_szReply, unsigned long a_u32Size) {
  COsString::SStrCat(a_szReply, a_u32Size, "</task>");
}

// Built in a buffer of its own: urgent answers run on the reader thread
// while a handler may be building its reply.
EOSSTS CDrvGuiImpl::CreateUiTaskReportStatus(long long a_i64TaskId, EDRVSTS a_edrvsts) {
  char reply[kStatusReplySize];
  TaskBegin(reply, sizeof reply, a_i64TaskId);
  CmdStatus(reply, sizeof reply, a_edrvsts);
  TaskEnd(reply, sizeof reply);
  return SendToGui(reply, __FILE__, __LINE__);
}


// Thread entry. The argument is the thread object itself, and the GUI object is fetched from it,
// so the thread must have been started with the GUI as its argument.
void* CDrvGuiImpl::DrvGuiDispatcherProc(void* a_pvThread) {
  COsThread* thread = static_cast<COsThread*>(a_pvThread);
  CDrvGuiImpl* gui = thread ? static_cast<CDrvGuiImpl*>(thread->GetArg()) : nullptr;
  if (!gui) {
    OSLOG(OS_LOG_ERROR, "a_pvArg is null...");
    return nullptr;
  }
  gui->DrvGuiDispatcher(thread);
  // Reached only once the loop has ended, be it by a halt or by an error; the status is 0 in both
  // cases.
  thread->SetUserStatus(0);
  thread->Exit();
  return nullptr;
}

// Takes the reader's slots strictly in ring order and stays on one slot until it is filled. The
// slot's state is the hand-over: a slot that is not free belongs to this thread until it stores
// DRV_RINGSLOT_FREE again.
void CDrvGuiImpl::DrvGuiDispatcher(COsThread* a_posthread) {
  CDrvTaskMgr* dispatcher = m_pstate->pdrvtaskmgrDispatcher;
  CDrvTaskMgr* reader = m_pstate->pdrvtaskmgrReader;
  MarkOwnThread();
  // The table is kept sorted; it is only checked, so that two bridges
  // never write it at once.
  if (!std::is_sorted(s_drvdispatchertable, s_drvdispatchertable + g_u32DrvDispatcherTableSize, RowLess))
    OSLOG(OS_LOG_PROGRAM, "the dispatcher table is not sorted...");
  // Raised after the thread has been marked and the table checked, just before the first look at
  // the ring.
  dispatcher->u32Ready = 1;
  // Starts at 0 and lives only in this call, so the first document has to arrive in slot 0 for the
  // two sides of the ring to stay in step.
  unsigned slot = 0;
  for (;;) {
    EOSSTS wait = OS_STS_SUCCESS;
    // Waits only when the slot is empty. Documents already queued are worked off without needing
    // an event for each of them.
    if (reader->aiSlot[slot].load() == DRV_RINGSLOT_FREE) wait = a_posthread->WaitForEvent(kRingWaitMs, __FILE__, __LINE__);
    // Looked at in every round, even with documents waiting. A halt therefore takes effect between
    // two tasks, never in the middle of one, and leaves later slots untouched.
    const EOSTHREADCMD command = a_posthread->GetCommand();
    if (command == OS_THREADCMD_HALT || command == kThreadCmdQuiet) return;
    if (command != OS_THREADCMD_NONE) {
      OSLOG(OS_LOG_ERROR, "Unrecognized eosthreadcmd...%d", (int)command);
      return;
    }
    // A timeout is only the regular wake-up; any other failure ends the thread, since waiting
    // again could fail at once and spin.
    if (wait != OS_STS_SUCCESS && wait != OS_STS_TIMEOUT) {
      OSLOG(OS_LOG_ERROR, "Error during WaitForEvent...%d", (int)wait);
      return;
    }
    // Read again because the reader may have filled the slot during the wait.
    const int state = reader->aiSlot[slot].load();
    // A wake-up without a document here goes back to waiting on the same slot; moving on would
    // break the ring order.
    if (state == DRV_RINGSLOT_FREE) continue;
    COsXml* document = reader->aposxml[slot];
    // A slot that is neither free nor loaded is not run, but it is still emptied and passed below,
    // so that the ring keeps moving.
    if (state == DRV_RINGSLOT_LOADED) {
      // Set before the task runs, so that handlers see the sequence number of the task they belong
      // to.
      m_pstate->u64TaskSeq = m_pstate->au64SlotSeq[slot].load();
      ProcessTask(document);
    }
    // The document is released while the slot is still ours. Once the slot is marked free the
    // reader may load it again, and a release after that would destroy the new task.
    document->DocumentFree();
    reader->aiSlot[slot].store(DRV_RINGSLOT_FREE);
    // Wraps from the last slot to 0.
    slot = (slot + 1) % DRV_TASKMGR_DOCUMENTS;
  }
}

// One task: every command element runs in document order under the
// interface lock.  A task that cannot be read is answered "fail".
void CDrvGuiImpl::ProcessTask(COsXml* a_posxml) {
  // Both attributes must be readable, though only the id is used further on.
  char id[1024] = "", reply[1024] = "";
  a_posxml->NodeRewind();
  if (a_posxml->NodeGetProperty("id", id, sizeof id) != OS_STS_SUCCESS ||
      a_posxml->NodeGetProperty("reply", reply, sizeof reply) != OS_STS_SUCCESS) {
    OSLOG(OS_LOG_ERROR, "GetProperty failed...");
    // Answered with task number 0, because no usable id was read. Neither the lock nor a saved
    // node is held yet, so the plain return leaves nothing to undo.
    CreateUiTaskReportStatus(0, DRV_STS_FAIL);
    return;
  }
  // An id that is no number becomes 0 and does not stop the task; its commands still run.
  const long long taskId = TaskNumber(id);
  CDatabase* database = m_pstate->pdatabase;
  // Remembers the task element, to which the last NodePop returns once the children have been
  // walked.
  a_posxml->NodePush();
  // Held for the whole task rather than for each command, so no other holder of the lock gets in
  // between two commands of a task. Every way out of the loop reaches the unlock below it.
  InterfaceLock("DrvGuiDispatcher");
  // A task without children skips the loop and gets no answer from here.
  for (EOSSTS more = a_posxml->NodeChild(); more == OS_STS_SUCCESS; more = a_posxml->NodeSibling()) {
    char name[64] = "";
    if (a_posxml->NodeGetName(name, sizeof name) != OS_STS_SUCCESS) {
      OSLOG(OS_LOG_ERROR, "NodeGetName failed...");
      CreateUiTaskReportStatus(0, DRV_STS_FAIL);
      // Without a name the walk is given up, but commands that ran before it keep their effect.
      // Using break instead of return makes sure the lock is released.
      break;
    }
    const DrvGuiDispatcherRow* row = DrvDispatcherTableFind(name);
    if (!row) {
      OSLOGDBG(OS_LOG_INFO, "Unsupported cmd: <%s>", name);
      // Only this element is refused; the rest of the task still runs, so one task can bring
      // several answers.
      CreateUiTaskReportStatus(taskId, DRV_STS_BADCMD);
      continue;
    }
    // A message answer runs only on the reader thread.  A dialog answer
    // that is not its task's first command escapes the reader and runs
    // here, on its own element.
    if (!strcmp(name, "messagecleared")) continue;
    // A handler may move through the children of its element. The matching NodePop returns to the
    // command element, from which NodeSibling finds the next command.
    a_posxml->NodePush();
    // Marks the database as used by the dispatcher for just as long as the handler runs. The GUI
    // can exist without a database, hence the test.
    if (database) database->SetDbState(DB_STATE_GUIDISPATCHER);
    // The returned status is not looked at: a failing command does not keep the following ones
    // from running.
    row->pfnDelegate(this, a_posxml, taskId);
    if (database) database->ClearDbState(DB_STATE_GUIDISPATCHER);
    a_posxml->NodePop();
  }
  InterfaceUnlock("DrvGuiDispatcher-2");
  a_posxml->NodePop();
}
