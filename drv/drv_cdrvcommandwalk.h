// The state machine walked through one task's commands in the order the
// task names them, each by its pass row, as if each were a task of its own:
// a task runs all its commands, so it is admitted only when each one is
// admitted in the state the commands before it lead to.  The walk is folded
// while the task is read, from every state and UI mode the machine may meet
// the task in, so that no list of the task's commands is kept: its memory
// is the same however many commands a task names.
#ifndef DRV_CDRVCOMMANDWALK_H
#define DRV_CDRVCOMMANDWALK_H

#include "drv/drv_cdrvcommandfsm.h"

class CDrvCommandWalk {
 public:
  CDrvCommandWalk() { Clear(); }

  // No command yet: every walk stands where it starts.
  void Clear();
  // The task's next command that the state machine knows.
  void Step(EDRVCOMMAND a_edrvcommand);
  // The first command that the walk from this state and UI mode found no
  // row for, and the state it met it in; DRV_COMMAND_NONE when each
  // command was admitted.
  EDRVCOMMAND Refused(EDRVSTATE a_edrvstate, bool a_blUiMode, EDRVSTATE* a_pedrvstateAt) const;

 private:
  struct Walk {
    EDRVSTATE edrvstate;             // where the commands so far lead
    bool blUiMode;
    EDRVCOMMAND edrvcommandRefused;  // the walk stops at the first refusal
  };
  // By starting state (Closed to UI) and UI mode; slot 0 is not a state.
  Walk m_awalk[DRV_STATE_LAST][2];
};

#endif
