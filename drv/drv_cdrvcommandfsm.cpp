// The host-command state machine and its tables.
#include "drv/drv_cdrvcommandfsm.h"

#include "drv/drv_cdrvgui.h"
#include "drv/drv_cdrvtaskcommands.h"
#include "os/os_coslog.h"

// Keeps the state the driver is in, decides which host commands that state admits, and moves on
// once they have run. CheckValidState comes before a task runs and leaves a pending command and
// row; ChangeState comes after it and replays the task's commands one by one through
// ChangeStateBy, which finds the row, asks NextState for the target and has SetOsState tell the
// log. m_blValid links the two calls, so that a refused task moves nothing. The state and command
// tables are indexed by enum value, so their entries must stay in enum order.
const DrvState s_adrvstate[] = {
    {DRV_STATE_NONE, ""},          {DRV_STATE_CLOSED, "Closed"},       {DRV_STATE_OPENED, "Opened"},
    {DRV_STATE_INITIALIZED, "Initialized"}, {DRV_STATE_SCAN, "Scan"},  {DRV_STATE_CALIBRATE, "Calibrate"},
    {DRV_STATE_DIAGNOSTIC, "Diagnostic"},   {DRV_STATE_DOWNLOAD, "Download"}, {DRV_STATE_ECDOCUSTOM, "Ecdocustom"},
    {DRV_STATE_UI, "UI"},          {DRV_STATE_LAST, ""},
};

// The position of an entry is its command's enum value: a new command must be inserted at the same
// place in both, or a look-up by index would yield another command's text.
const DrvCommand s_adrvcommand[] = {
    {DRV_COMMAND_NONE, ""},
    {DRV_COMMAND_APPINPUT, "<appinput>"},
    {DRV_COMMAND_AUTOCOLORLEARN, "<autocolorlearn>"},
    {DRV_COMMAND_CALIBRATEBEGIN, "<calibratebegin>"},
    {DRV_COMMAND_CALIBRATEEND, "<calibrateend>"},
    {DRV_COMMAND_CALIBRATERESET, "<calibratereset>"},
    {DRV_COMMAND_CALIBRATERUN, "<calibraterun>"},
    {DRV_COMMAND_CALIBRATESTATUS, "<calibratestatus>"},
    {DRV_COMMAND_CREATE, "<create>"},
    {DRV_COMMAND_DESTROY, "<destroy>"},
    {DRV_COMMAND_DIAGNOSTICBEGIN, "<diagnosticbegin>"},
    {DRV_COMMAND_DIAGNOSTICEND, "<diagnosticend>"},
    {DRV_COMMAND_DIAGNOSTICRUN, "<diagnosticrun>"},
    {DRV_COMMAND_DOWNLOADBEGIN, "<downloadbegin>"},
    {DRV_COMMAND_DOWNLOADEND, "<downloadend>"},
    {DRV_COMMAND_DOWNLOADRUN, "<downloadrun>"},
    {DRV_COMMAND_ECDOCUSTOMBEGIN, "<ecdocustombegin>"},
    {DRV_COMMAND_ECDOCUSTOMDELETE, "<ecdocustomdelete>"},
    {DRV_COMMAND_ECDOCUSTOMEND, "<ecdocustomend>"},
    {DRV_COMMAND_ECDOCUSTOMEXPORT, "<ecdocustomexport>"},
    {DRV_COMMAND_ECDOCUSTOMIMPORT, "<ecdocustomimport>"},
    {DRV_COMMAND_ECDOCUSTOMNEW, "<ecdocustomnew>"},
    {DRV_COMMAND_ECDOCUSTOMRENAME, "<ecdocustomrename>"},
    {DRV_COMMAND_ECDOCUSTOMRESET, "<ecdocustomreset>"},
    {DRV_COMMAND_ECDOCUSTOMSAVE, "<ecdocustomsave>"},
    {DRV_COMMAND_ECDOCUSTOMSETTINGSMULTIPLE, "<ecdocustomsettingsmultiple>"},
    {DRV_COMMAND_ECDOCUSTOMSETTINGSSINGLE, "<ecdocustomsettingssingle>"},
    {DRV_COMMAND_EXPORT, "<export>"},
    {DRV_COMMAND_GET, "<get>"},
    {DRV_COMMAND_GETECDOCUSTOM, "<getecdocustom>"},
    {DRV_COMMAND_GETOUTPUT, "<getoutput>"},
    {DRV_COMMAND_IMAGEEND, "<imageend>"},
    {DRV_COMMAND_IMPORT, "<import>"},
    {DRV_COMMAND_INTERFACECLOSE, "<interfaceclose>"},
    {DRV_COMMAND_INTERFACEOPEN, "<interfaceopen>"},
    {DRV_COMMAND_NOTIFYDEVICESTATUS, "<notifydevicestatus>"},
    {DRV_COMMAND_RESET, "<reset>"},
    {DRV_COMMAND_RESOURCEBEGIN, "<resourcebegin>"},
    {DRV_COMMAND_RESOURCEEND, "<resourceend>"},
    {DRV_COMMAND_SCANBEGIN, "<scanbegin>"},
    {DRV_COMMAND_SCANEND, "<scanend>"},
    {DRV_COMMAND_SCANREQUESTSTOP, "<scanrequeststop>"},
    {DRV_COMMAND_SESSIONBEGIN, "<sessionbegin>"},
    {DRV_COMMAND_SESSIONBOUNCE, "<sessionbounce>"},
    {DRV_COMMAND_SESSIONEND, "<sessionend>"},
    {DRV_COMMAND_SET, "<set>"},
    {DRV_COMMAND_SETOCPBUTTONS, "<setocpbuttons>"},
    {DRV_COMMAND_SETUPBEGIN, "<setupbegin>"},
    {DRV_COMMAND_SETUPEND, "<setupend>"},
    {DRV_COMMAND_SORTAPPCONFIG, "<sortappconfig>"},
    {DRV_COMMAND_SORTMGRSEND, "<sortmgrsend>"},
    {DRV_COMMAND_STAMPGRAPHICADD, "<stampgraphicadd>"},
    {DRV_COMMAND_STAMPGRAPHICDELETE, "<stampgraphicdelete>"},
    {DRV_COMMAND_TWAINDIRECT, "<twaindirect>"},
    {DRV_COMMAND_UIBEGIN, "<uibegin>"},
    {DRV_COMMAND_UIEND, "<uiend>"},
    {DRV_COMMAND_LAST, ""},
};

namespace {

// Short aliases for the rows of the table below.
const EDRVSTATE Clo = DRV_STATE_CLOSED;
const EDRVSTATE Ope = DRV_STATE_OPENED;
const EDRVSTATE Ini = DRV_STATE_INITIALIZED;
const EDRVSTATE Sca = DRV_STATE_SCAN;
const EDRVSTATE Cal = DRV_STATE_CALIBRATE;
const EDRVSTATE Dia = DRV_STATE_DIAGNOSTIC;
const EDRVSTATE Dow = DRV_STATE_DOWNLOAD;
const EDRVSTATE Ecd = DRV_STATE_ECDOCUSTOM;
const EDRVSTATE Ui = DRV_STATE_UI;

}  // namespace

// Each row holds a state, a command, the state after success and the state after failure. A pair
// without a row is refused in that state: Calibrate, for example, has no scan begin. Scan begin
// from Initialized goes to Scan on success and stays in Initialized on failure, while an interface
// close leads to Closed from every state, whatever its result. The search stops at the
// DRV_STATE_LAST row, so that row must stay at the end and new rows go above it.
const DrvCommandState s_adrvcommandstate[] = {
    {Clo, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Clo, DRV_COMMAND_INTERFACEOPEN, Ope, Clo},
    {Clo, DRV_COMMAND_SESSIONEND, Clo, Clo},
    {Ope, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Ope, DRV_COMMAND_SESSIONBEGIN, Ini, Ope},
    {Ope, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Ope, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Ini, DRV_COMMAND_APPINPUT, Ini, Ini},
    {Ini, DRV_COMMAND_AUTOCOLORLEARN, Ini, Ini},
    {Ini, DRV_COMMAND_CALIBRATEBEGIN, Cal, Ini},
    {Ini, DRV_COMMAND_CALIBRATERESET, Ini, Ini},
    {Ini, DRV_COMMAND_CREATE, Ini, Ini},
    {Ini, DRV_COMMAND_DESTROY, Ini, Ini},
    {Ini, DRV_COMMAND_DIAGNOSTICBEGIN, Dia, Ini},
    {Ini, DRV_COMMAND_DIAGNOSTICEND, Ini, Ini},
    {Ini, DRV_COMMAND_DOWNLOADBEGIN, Dow, Ini},
    {Ini, DRV_COMMAND_ECDOCUSTOMBEGIN, Ecd, Ini},
    {Ini, DRV_COMMAND_ECDOCUSTOMEND, Ini, Ini},
    {Ini, DRV_COMMAND_EXPORT, Ini, Ini},
    {Ini, DRV_COMMAND_GET, Ini, Ini},
    {Ini, DRV_COMMAND_IMAGEEND, Ini, Ini},
    {Ini, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Ini, DRV_COMMAND_IMPORT, Ini, Ini},
    {Ini, DRV_COMMAND_NOTIFYDEVICESTATUS, Ini, Ini},
    {Ini, DRV_COMMAND_RESET, Ini, Ini},
    {Ini, DRV_COMMAND_RESOURCEBEGIN, Ini, Ini},
    {Ini, DRV_COMMAND_RESOURCEEND, Ini, Ini},
    {Ini, DRV_COMMAND_SCANBEGIN, Sca, Ini},
    {Ini, DRV_COMMAND_SCANEND, Ini, Ini},
    {Ini, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Ini, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Ini, DRV_COMMAND_SET, Ini, Ini},
    {Ini, DRV_COMMAND_SETOCPBUTTONS, Ini, Ini},
    {Ini, DRV_COMMAND_SETUPBEGIN, Ini, Ini},
    {Ini, DRV_COMMAND_SETUPEND, Ini, Ini},
    {Ini, DRV_COMMAND_SORTAPPCONFIG, Ini, Ini},
    {Ini, DRV_COMMAND_SORTMGRSEND, Ini, Ini},
    {Ini, DRV_COMMAND_STAMPGRAPHICADD, Ini, Ini},
    {Ini, DRV_COMMAND_STAMPGRAPHICDELETE, Ini, Ini},
    {Ini, DRV_COMMAND_TWAINDIRECT, Ini, Ini},
    {Ini, DRV_COMMAND_UIBEGIN, Ui, Ini},
    {Ini, DRV_COMMAND_UIEND, Ini, Ini},
    {Sca, DRV_COMMAND_APPINPUT, Sca, Sca},
    {Sca, DRV_COMMAND_GET, Sca, Sca},
    {Sca, DRV_COMMAND_GETOUTPUT, Sca, Sca},
    {Sca, DRV_COMMAND_IMAGEEND, Sca, Sca},
    {Sca, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Sca, DRV_COMMAND_SCANBEGIN, Sca, Sca},
    {Sca, DRV_COMMAND_SCANEND, Ini, Ini},
    {Sca, DRV_COMMAND_SCANREQUESTSTOP, Sca, Sca},
    {Sca, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Sca, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Sca, DRV_COMMAND_UIEND, Ini, Ini},
    {Cal, DRV_COMMAND_CALIBRATEEND, Ini, Ini},
    {Cal, DRV_COMMAND_CALIBRATERUN, Cal, Cal},
    {Cal, DRV_COMMAND_CALIBRATESTATUS, Cal, Cal},
    {Cal, DRV_COMMAND_GET, Cal, Cal},
    {Cal, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Cal, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Cal, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Dia, DRV_COMMAND_DIAGNOSTICEND, Ini, Ini},
    {Dia, DRV_COMMAND_DIAGNOSTICRUN, Dia, Dia},
    {Dia, DRV_COMMAND_GET, Dia, Dia},
    {Dia, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Dia, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Dia, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Dow, DRV_COMMAND_DOWNLOADEND, Ini, Ini},
    {Dow, DRV_COMMAND_DOWNLOADRUN, Dow, Dow},
    {Dow, DRV_COMMAND_GET, Dow, Dow},
    {Dow, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Dow, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Dow, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Ecd, DRV_COMMAND_ECDOCUSTOMEND, Ini, Ini},
    {Ecd, DRV_COMMAND_ECDOCUSTOMDELETE, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMEXPORT, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMIMPORT, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMNEW, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMRENAME, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMRESET, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMSAVE, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMSETTINGSMULTIPLE, Ecd, Ecd},
    {Ecd, DRV_COMMAND_ECDOCUSTOMSETTINGSSINGLE, Ecd, Ecd},
    {Ecd, DRV_COMMAND_GETECDOCUSTOM, Ecd, Ecd},
    {Ecd, DRV_COMMAND_GET, Ecd, Ecd},
    {Ecd, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Ecd, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Ecd, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {Ui, DRV_COMMAND_UIEND, Ini, Ini},
    {Ui, DRV_COMMAND_SCANBEGIN, Sca, Ui},
    {Ui, DRV_COMMAND_GET, Ui, Ui},
    {Ui, DRV_COMMAND_INTERFACECLOSE, Clo, Clo},
    {Ui, DRV_COMMAND_SESSIONBOUNCE, Ope, Ope},
    {Ui, DRV_COMMAND_SESSIONEND, Ope, Ope},
    {DRV_STATE_LAST, DRV_COMMAND_NONE, DRV_STATE_NONE, DRV_STATE_NONE},
};

// The GUI pointer is borrowed and may be null, as SetOsState tests it before use. The machine
// starts in Closed, and the log gets the same number that a later interface close gives it.
CDrvCommandFsm::CDrvCommandFsm(CDrvGui* a_pdrvgui)
    : m_pdrvgui(a_pdrvgui),
      m_pdrvstateCurrent(nullptr),
      m_blValid(false),
      m_blUiMode(false),
      m_pdrvcommandPending(nullptr),
      m_pdrvcommandstatePending(nullptr),
      m_pdrvcommandLast(nullptr),
      m_pdrvcommandstateLast(nullptr) {
  ResetCommandFsm(DRV_STATE_CLOSED);
  if (g_poslog) g_poslog->SetDsState(1);
}

// The pointers lead into static tables or to the borrowed GUI, so there is nothing to free.
CDrvCommandFsm::~CDrvCommandFsm() {
  m_pdrvstateCurrent = nullptr;
  m_pdrvcommandPending = nullptr;
  m_pdrvcommandLast = nullptr;
  m_blValid = true;
}

// Initialized is the one state that can be asked for; any other argument, Scan for instance, gives
// Closed. The UI mode is left as it was.
void CDrvCommandFsm::ResetCommandFsm(EDRVSTATE a_edrvstate) {
  m_pdrvcommandPending = nullptr;
  m_pdrvcommandstatePending = nullptr;
  m_pdrvcommandLast = nullptr;
  m_pdrvcommandstateLast = nullptr;
  m_pdrvstateCurrent = &s_adrvstate[a_edrvstate == DRV_STATE_INITIALIZED ? DRV_STATE_INITIALIZED : DRV_STATE_CLOSED];
  // With this false, a ChangeState that comes before the next CheckValidState returns false and
  // moves nothing.
  m_blValid = false;
}

EDRVSTATE CDrvCommandFsm::GetCurrentState() {
  return m_pdrvstateCurrent ? m_pdrvstateCurrent->edrvstate : DRV_STATE_NONE;
}

bool CDrvCommandFsm::GetUiMode() { return m_blUiMode; }

// Yields one command for the whole task, even when the task holds several. On false the caller's
// pointer is left untouched, so it should be set to null beforehand.
bool CDrvCommandFsm::GetDrvCommandFromTask(const CDrvTaskCommands* a_pcommands, const DrvCommand** a_ppdrvcommand) {
  if (!a_pcommands) {
    OSLOG(OS_LOG_PROGRAM, "CDrvCommandFsm::GetDrvCommandFromTask: The task argument passed is a null pointer.");
    return false;
  }
  if (!a_ppdrvcommand) {
    OSLOG(OS_LOG_PROGRAM,
          "CDrvCommandFsm::GetDrvCommandFromTask: The driver command argument pointer passed is a null pointer.");
    return false;
  }
  const int command = a_pcommands->FirstOf(DRV_COMMAND_NONE + 1, DRV_COMMAND_LAST);
  if (command == DRV_COMMAND_NONE) return false;
  *a_ppdrvcommand = &s_adrvcommand[command];
  return true;
}

bool CDrvCommandFsm::GetDrvCommandState(EDRVSTATE a_edrvstate, EDRVCOMMAND a_edrvcommand,
                                        const DrvCommandState** a_ppdrvcommandstate) {
  if (!a_ppdrvcommandstate) {
    OSLOG(OS_LOG_PROGRAM,
          "CDrvCommandFsm::GetDrvCommandState: The driver command state argument pointer passed is a null "
          "pointer.");
    return true;
  }
  // A linear search in which the first match wins, so a second row for the same state and command
  // would have no effect. When nothing matches, the output pointer keeps its old value.
  for (const DrvCommandState* row = s_adrvcommandstate; row->edrvstate != DRV_STATE_LAST; ++row) {
    if (row->edrvstate == a_edrvstate && row->edrvcommand == a_edrvcommand) {
      *a_ppdrvcommandstate = row;
      return true;
    }
  }
  return false;
}

// False means that a command of the task was refused. A null task, a missing state or a task
// without a recognized command gives true but leaves nothing pending and the output row unwritten,
// so the caller can't take true as proof that there is a row.
bool CDrvCommandFsm::CheckValidState(const CDrvTaskCommands* a_pcommands,
                                     const DrvCommandState** a_ppdrvcommandstate) {
  m_blValid = true;
  // Cleared before any return, so a row accepted for an earlier task can't be used for this one.
  m_pdrvcommandPending = nullptr;
  m_pdrvcommandstatePending = nullptr;
  if (!a_pcommands) {
    OSLOG(OS_LOG_PROGRAM, "drvstate>>> CDrvCommandFsm::CheckValidState: The task argument passed is a null pointer.");
    return true;
  }
  if (!m_pdrvstateCurrent) {
    OSLOG(OS_LOG_PROGRAM, "drvstate>>> CDrvCommandFsm::CheckValidState: Fatal Error : Pointer to the current state is null.");
    return true;
  }
  const DrvCommand* command = nullptr;
  if (!GetDrvCommandFromTask(a_pcommands, &command)) {
    OSLOG(OS_LOG_ERROR,
          "drvstate>>> CDrvCommandFsm::CheckValidState: The Xml command argument passed does not contain a "
          "recognized Driver DLL command");
    return true;
  }
  // Every command of the task runs, in document order, with no check of
  // its own between them: each must be admitted where the ones before it
  // lead, or a second command would run in a state that refuses it.  The
  // task is taken for the first command of the table, whose row moves the
  // state: it must have one here too.
  const DrvCommand* refused = nullptr;
  // The state in which the refusal happened, which need not be the current one: a later command is
  // judged where the earlier ones would have led.
  const DrvState* refusedIn = nullptr;
  const DrvCommandState* row = nullptr;
  EDRVSTATE at = DRV_STATE_NONE;
  // A trial walk that leaves the machine's current state alone. In Initialized, a scan begin
  // followed by a calibrate begin is refused: the first leads to Scan, which has no row for the
  // second, so the log names Scan rather than Initialized.
  const EDRVCOMMAND walked = a_pcommands->Walk().Refused(m_pdrvstateCurrent->edrvstate, m_blUiMode, &at);
  if (walked != DRV_COMMAND_NONE) {
    refused = &s_adrvcommand[walked];
    refusedIn = &s_adrvstate[at];
  } else if (!GetDrvCommandState(m_pdrvstateCurrent->edrvstate, command->edrvcommand, &row)) {
    refused = command;
    refusedIn = m_pdrvstateCurrent;
  }
  if (refused) {
    OSLOG(OS_LOG_ERROR,
          "drvstate>>> CDrvCommandFsm::CheckValidState: The Xml command %s is not valid in the %s command state.",
          refused->szCommand, refusedIn->szName);
    // Makes the next ChangeState skip this task once.
    m_blValid = false;
    return false;
  }
  // Reached when both the walk and the look-up agreed, so command and row are both set from here
  // on.
  m_pdrvcommandPending = command;
  m_pdrvcommandstatePending = row;
  if (a_ppdrvcommandstate) *a_ppdrvcommandstate = row;
  return true;
}

// Works on its arguments alone: the caller's flag is updated through the pointer, and moving the
// current state is left to the caller. The flag is changed before the target is worked out, so a
// UI end already counts as being without a GUI when its own target is chosen.
EDRVSTATE CDrvCommandFsm::NextState(const DrvCommandState* a_pdrvcommandstate, bool a_blPass, bool* a_pblUiMode,
                                    bool* a_pblToUi) {
  const EDRVCOMMAND command = a_pdrvcommandstate->edrvcommand;
  // These commands end the UI mode whether they pass or fail. A session bounce is not among them:
  // after a bounce from UI to Opened, a session begin that passes has Initialized in its row but
  // lands in UI again.
  if (command == DRV_COMMAND_INTERFACECLOSE || command == DRV_COMMAND_SESSIONEND || command == DRV_COMMAND_UIEND)
    *a_pblUiMode = false;
  // A GUI that did not come up leaves no UI to come back to.
  if (command == DRV_COMMAND_UIBEGIN && a_blPass) *a_pblUiMode = true;
  // With the mode on, a scan end in Scan has Initialized in its row and is turned to UI. A scan
  // begin that fails in UI has UI as its fail state already, so nothing needs turning and the flag
  // for the caller stays false.
  const EDRVSTATE next = a_blPass ? a_pdrvcommandstate->edrvstatePass : a_pdrvcommandstate->edrvstateFail;
  // While the GUI is up, work started from it comes back to the GUI.
  const bool toUi = *a_pblUiMode && next == DRV_STATE_INITIALIZED;
  if (a_pblToUi) *a_pblToUi = toUi;
  return toUi ? DRV_STATE_UI : next;
}

bool CDrvCommandFsm::ChangeState(const DrvTaskRun& a_run) {
  // The last check refused the task, or none was made since a reset. The flag is set again at
  // once, so the skip holds for a single call.
  if (!m_blValid) {
    m_blValid = true;
    return false;
  }
  m_blValid = true;
  // A check that gave true without finding a command ends here, and the state stays as it was.
  if (!m_pdrvcommandPending || !m_pdrvcommandstatePending) {
    OSLOG(OS_LOG_ERROR, "drvstate>>> Pending command settings contain null pointers.");
    return true;
  }
  // The pending pair serves as a sign that the check accepted the task; the rows that move the
  // state are looked up afresh below. Clearing it keeps a second call without a new check from
  // moving the machine again.
  m_pdrvcommandPending = nullptr;
  m_pdrvcommandstatePending = nullptr;
  // A task ran its commands one after the other, each where the ones
  // before it left the driver (a scan ended by the first is over when a
  // session end follows it), and stopped at the first that failed: so
  // each moves the machine in turn, and the one that stopped the task by
  // its fail row.
  int branch = 0;
  // Branches are counted from 1, and a negative iStopBranch means that no command stopped the
  // task. With three commands and iStopBranch 2, the first moves by its pass row, the second by
  // its fail row and the third not at all; with 0 none of them moves.
  CDrvTaskCommands::VisitCommands(a_run.posxml, [&](const char* a_szName) {
    ++branch;
    if (a_run.iStopBranch >= 0 && branch > a_run.iStopBranch) return;
    // A name that maps to no state command moves nothing, but it has been counted above, so the
    // branch numbers stay in step with the task.
    const EDRVCOMMAND command = CDrvTaskCommands::StateCommand(CDrvTaskCommands::CommandOf(a_szName));
    if (command != DRV_COMMAND_NONE)
      ChangeStateBy(command, branch == a_run.iStopBranch ? OS_STS_FAIL : OS_STS_SUCCESS);
  });
  return true;
}

// Looks the row up in the state as it is now, which the commands before it in the same task may
// have changed. Without a row it returns false before touching the state, the last command or the
// log's number.
bool CDrvCommandFsm::ChangeStateBy(EDRVCOMMAND a_edrvcommand, EOSSTS a_eosstsStatus) {
  const DrvState* previous = m_pdrvstateCurrent;
  const DrvCommandState* row = nullptr;
  // Guards the table index in the error text as well as the look-up, since the value is used as a
  // position in s_adrvcommand.
  const bool known = a_edrvcommand > DRV_COMMAND_NONE && a_edrvcommand < DRV_COMMAND_LAST;
  if (!previous || !known || !GetDrvCommandState(previous->edrvstate, a_edrvcommand, &row) || !row) {
    OSLOG(OS_LOG_ERROR, "drvstate>>> The Xml command %s has no row in the %s command state: the state stays.",
          known ? s_adrvcommand[a_edrvcommand].szCommand : "?", previous ? previous->szName : "*");
    return false;
  }
  // Must be set before SetOsState runs, which takes the command from here and not from an
  // argument.
  m_pdrvcommandLast = &s_adrvcommand[a_edrvcommand];
  m_pdrvcommandstateLast = row;

  // Any status other than success takes the fail row.
  const bool pass = a_eosstsStatus == OS_STS_SUCCESS;
  bool toUi = false;
  // Also updates m_blUiMode in place, so the next command of the task already sees the new mode.
  const EDRVSTATE next = NextState(row, pass, &m_blUiMode, &toUi);
  m_pdrvstateCurrent = &s_adrvstate[next];

  // The wording "fail-" with an exclamation mark means that the move was turned to the GUI, not
  // that the command failed. A passed scan end with the GUI up logs this form, with the number of
  // Initialized from the row's fail column and UI as the target.
  const char* format = toUi ? "drvstate>>> fail-%d! %s(%d) --> %s(%d)"
                            : pass ? "drvstate>>> pass-%d: %s(%d) --> %s(%d)" : "drvstate>>> fail-%d: %s(%d) --> %s(%d)";
  const int shown = toUi ? row->edrvstateFail : next;
  OSLOGDBG(OS_LOG_INFO, format, shown, previous->szName, (int)previous->edrvstate, m_pdrvstateCurrent->szName,
           (int)m_pdrvstateCurrent->edrvstate);
  SetOsState(a_eosstsStatus);
  return true;
}

// Opens and begins change the number when they pass, so a failed one leaves the old number
// standing. Closes, ends and the output request set it whatever their result. Commands not listed,
// a session bounce among them, leave it alone.
void CDrvCommandFsm::SetOsState(EOSSTS a_eosstsStatus) {
  if (!m_pdrvcommandLast || !g_poslog) return;
  const bool pass = a_eosstsStatus == OS_STS_SUCCESS;
  switch (m_pdrvcommandLast->edrvcommand) {
    case DRV_COMMAND_GETOUTPUT:
      g_poslog->SetDsState(6);
      break;
    case DRV_COMMAND_INTERFACECLOSE:
      g_poslog->SetDsState(1);
      break;
    case DRV_COMMAND_INTERFACEOPEN:
      if (pass) g_poslog->SetDsState(3);
      break;
    case DRV_COMMAND_SCANBEGIN:
    case DRV_COMMAND_UIBEGIN:
      if (pass) g_poslog->SetDsState(5);
      break;
    case DRV_COMMAND_SCANEND: {
      CDrvGuiBase visible = {DRV_GUIACTION_GETUIVISIBLE};
      // The GUI is asked directly, and without one the answer counts as not visible. A visible GUI
      // gives 5, the number of a passed UI begin; otherwise it is 4, as after a session begin.
      const bool guiVisible = m_pdrvgui && m_pdrvgui->Action(DRV_GUIACTION_GETUIVISIBLE, &visible) == OS_STS_SUCCESS;
      g_poslog->SetDsState(guiVisible ? 5 : 4);
      break;
    }
    case DRV_COMMAND_SESSIONBEGIN:
      if (pass) g_poslog->SetDsState(4);
      break;
    case DRV_COMMAND_SESSIONEND:
      g_poslog->SetDsState(3);
      break;
    case DRV_COMMAND_UIEND:
      g_poslog->SetDsState(4);
      // Runs for a failed UI end as well as a passed one, and after ChangeStateBy has already
      // moved the current state and cleared the UI mode.
      if (m_pdrvgui) m_pdrvgui->Bounce();
      break;
    default:
      break;
  }
}
