// The host-command state machine: whether a command is allowed in the
// driver's current state, the move to the pass or fail state once it has
// run, and the data-source state every log line prints.
#ifndef DRV_CDRVCOMMANDFSM_H
#define DRV_CDRVCOMMANDFSM_H

#include "os/os_types.h"

class COsXml;
class CDrvGui;
class CDrvTaskCommands;

enum EDRVSTATE : int {
  DRV_STATE_NONE = 0,
  DRV_STATE_CLOSED = 1,
  DRV_STATE_OPENED = 2,
  DRV_STATE_INITIALIZED = 3,
  DRV_STATE_SCAN = 4,
  DRV_STATE_CALIBRATE = 5,
  DRV_STATE_DIAGNOSTIC = 6,
  DRV_STATE_DOWNLOAD = 7,
  DRV_STATE_ECDOCUSTOM = 8,
  DRV_STATE_UI = 9,
  DRV_STATE_LAST = 10,
};

enum EDRVCOMMAND : int {
  DRV_COMMAND_NONE = 0,
  DRV_COMMAND_APPINPUT = 1,
  DRV_COMMAND_AUTOCOLORLEARN = 2,
  DRV_COMMAND_CALIBRATEBEGIN = 3,
  DRV_COMMAND_CALIBRATEEND = 4,
  DRV_COMMAND_CALIBRATERESET = 5,
  DRV_COMMAND_CALIBRATERUN = 6,
  DRV_COMMAND_CALIBRATESTATUS = 7,
  DRV_COMMAND_CREATE = 8,
  DRV_COMMAND_DESTROY = 9,
  DRV_COMMAND_DIAGNOSTICBEGIN = 10,
  DRV_COMMAND_DIAGNOSTICEND = 11,
  DRV_COMMAND_DIAGNOSTICRUN = 12,
  DRV_COMMAND_DOWNLOADBEGIN = 13,
  DRV_COMMAND_DOWNLOADEND = 14,
  DRV_COMMAND_DOWNLOADRUN = 15,
  DRV_COMMAND_ECDOCUSTOMBEGIN = 16,
  DRV_COMMAND_ECDOCUSTOMDELETE = 17,
  DRV_COMMAND_ECDOCUSTOMEND = 18,
  DRV_COMMAND_ECDOCUSTOMEXPORT = 19,
  DRV_COMMAND_ECDOCUSTOMIMPORT = 20,
  DRV_COMMAND_ECDOCUSTOMNEW = 21,
  DRV_COMMAND_ECDOCUSTOMRENAME = 22,
  DRV_COMMAND_ECDOCUSTOMRESET = 23,
  DRV_COMMAND_ECDOCUSTOMSAVE = 24,
  DRV_COMMAND_ECDOCUSTOMSETTINGSMULTIPLE = 25,
  DRV_COMMAND_ECDOCUSTOMSETTINGSSINGLE = 26,
  DRV_COMMAND_EXPORT = 27,
  DRV_COMMAND_GET = 28,
  DRV_COMMAND_GETECDOCUSTOM = 29,
  DRV_COMMAND_GETOUTPUT = 30,
  DRV_COMMAND_IMAGEEND = 31,
  DRV_COMMAND_IMPORT = 32,
  DRV_COMMAND_INTERFACECLOSE = 33,
  DRV_COMMAND_INTERFACEOPEN = 34,
  DRV_COMMAND_NOTIFYDEVICESTATUS = 35,
  DRV_COMMAND_RESET = 36,
  DRV_COMMAND_RESOURCEBEGIN = 37,
  DRV_COMMAND_RESOURCEEND = 38,
  DRV_COMMAND_SCANBEGIN = 39,
  DRV_COMMAND_SCANEND = 40,
  DRV_COMMAND_SCANREQUESTSTOP = 41,
  DRV_COMMAND_SESSIONBEGIN = 42,
  DRV_COMMAND_SESSIONBOUNCE = 43,
  DRV_COMMAND_SESSIONEND = 44,
  DRV_COMMAND_SET = 45,
  DRV_COMMAND_SETOCPBUTTONS = 46,
  DRV_COMMAND_SETUPBEGIN = 47,
  DRV_COMMAND_SETUPEND = 48,
  DRV_COMMAND_SORTAPPCONFIG = 49,
  DRV_COMMAND_SORTMGRSEND = 50,
  DRV_COMMAND_STAMPGRAPHICADD = 51,
  DRV_COMMAND_STAMPGRAPHICDELETE = 52,
  DRV_COMMAND_TWAINDIRECT = 53,
  DRV_COMMAND_UIBEGIN = 54,
  DRV_COMMAND_UIEND = 55,
  DRV_COMMAND_LAST = 56,
};

struct DrvState {
  EDRVSTATE edrvstate;
  const char* szName;
};

struct DrvCommand {
  EDRVCOMMAND edrvcommand;
  const char* szCommand;  // the element as it stands in a task: "<appinput>"
};

struct DrvCommandState {
  EDRVSTATE edrvstate;
  EDRVCOMMAND edrvcommand;
  EDRVSTATE edrvstatePass;
  EDRVSTATE edrvstateFail;
};

// What of one task ran: its document, still loaded, and where the
// dispatch stopped (COsXml::DispatchStopBranch): the commands before that
// element passed, its own failed and those after it did not run; -1 when
// each command ran and passed, 0 when none ran.
struct DrvTaskRun {
  COsXml* posxml;
  int iStopBranch;
};

// The tables, in the order they are searched.
extern const DrvState s_adrvstate[];
extern const DrvCommand s_adrvcommand[];
extern const DrvCommandState s_adrvcommandstate[];

class CDrvCommandFsm {
 public:
  explicit CDrvCommandFsm(CDrvGui* a_pdrvgui);
  ~CDrvCommandFsm();
  CDrvCommandFsm(const CDrvCommandFsm&) = delete;
  CDrvCommandFsm& operator=(const CDrvCommandFsm&) = delete;

  void ResetCommandFsm(EDRVSTATE a_edrvstate);
  EDRVSTATE GetCurrentState();
  bool GetUiMode();

  // False when a known command of the task has no row in the state the
  // commands before it lead to (walked from the current state by their
  // pass rows): a task runs all its commands, so it is admitted only as the
  // same commands sent one task each would be.  The first of the command
  // table that the task names as one of its command elements is its
  // pending command: without a row in the current state the task is
  // refused too.
  bool CheckValidState(const CDrvTaskCommands* a_pcommands, const DrvCommandState** a_ppdrvcommandstate);
  // The move after an admitted task: the machine stands where the
  // commands that ran lead, each by its pass or fail row from where the
  // ones before it left the machine, in the order the task names them, as
  // the same commands sent one task each would leave it.  False when the
  // check refused the task (nothing ran).
  bool ChangeState(const DrvTaskRun& a_run);
  // The move of one command that ran: by its pass row on status 0, else by
  // its fail row, from the current state; a command without a row there
  // moves nothing (false).  Each command of a task, and a scan begun from
  // the GUI, which runs outside any host task.
  bool ChangeStateBy(EDRVCOMMAND a_edrvcommand, EOSSTS a_eosstsStatus);

  static bool GetDrvCommandFromTask(const CDrvTaskCommands* a_pcommands, const DrvCommand** a_ppdrvcommand);
  static bool GetDrvCommandState(EDRVSTATE a_edrvstate, EDRVCOMMAND a_edrvcommand,
                                 const DrvCommandState** a_ppdrvcommandstate);
  // The state a row leads to on the status, the UI mode moved by its
  // command and laid over it; *a_pblToUi (when asked) tells that the UI
  // replaced Initialized.  The move of a task and each step of the walk
  // through a task's commands.
  static EDRVSTATE NextState(const DrvCommandState* a_pdrvcommandstate, bool a_blPass, bool* a_pblUiMode,
                             bool* a_pblToUi);
  void SetOsState(EOSSTS a_eosstsStatus);

 private:
  CDrvGui* m_pdrvgui;
  const DrvState* m_pdrvstateCurrent;
  bool m_blValid;
  bool m_blUiMode;
  const DrvCommand* m_pdrvcommandPending;
  const DrvCommandState* m_pdrvcommandstatePending;
  const DrvCommand* m_pdrvcommandLast;
  const DrvCommandState* m_pdrvcommandstateLast;
};

#endif
