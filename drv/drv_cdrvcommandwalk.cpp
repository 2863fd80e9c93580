// The state machine walked through a task's commands, from every start.
#include "drv/drv_cdrvcommandwalk.h"

namespace {

// The transition table by state and command, built once: a step of the
// walk costs one look-up per start, however many commands a task names.
struct RowIndex {
  // Starts all null, and the loops below skip index 0 of both dimensions, so those slots stay
  // null.
  const DrvCommandState* apdrvcommandstate[DRV_STATE_LAST][DRV_COMMAND_LAST] = {};
  RowIndex() {
    for (int state = DRV_STATE_CLOSED; state < DRV_STATE_LAST; ++state)
      for (int command = DRV_COMMAND_NONE + 1; command < DRV_COMMAND_LAST; ++command)
        CDrvCommandFsm::GetDrvCommandState((EDRVSTATE)state, (EDRVCOMMAND)command,
                                           &apdrvcommandstate[state][command]);
  }
};

const DrvCommandState* RowOf(EDRVSTATE a_edrvstate, EDRVCOMMAND a_edrvcommand) {
  // Built on the first call rather than at program start, so it does not depend on the order in
  // which static objects of other files are initialised.
  static const RowIndex s_index;
  // The LAST values are the array's dimensions (10 and 56), so an index equal to them would
  // already read past the end.
  if (a_edrvstate <= DRV_STATE_NONE || a_edrvstate >= DRV_STATE_LAST || a_edrvcommand <= DRV_COMMAND_NONE ||
      a_edrvcommand >= DRV_COMMAND_LAST)
    return nullptr;
  return s_index.apdrvcommandstate[a_edrvstate][a_edrvcommand];
}

}  // namespace

void CDrvCommandWalk::Clear() {
  for (int state = DRV_STATE_NONE; state < DRV_STATE_LAST; ++state)
    for (int uiMode = 0; uiMode < 2; ++uiMode)
      m_awalk[state][uiMode] = {(EDRVSTATE)state, uiMode != 0, DRV_COMMAND_NONE};
}

// Advances 18 walks, 9 starting states by 2 UI modes; calls must follow the task's order.
void CDrvCommandWalk::Step(EDRVCOMMAND a_edrvcommand) {
  for (int state = DRV_STATE_CLOSED; state < DRV_STATE_LAST; ++state) {
    for (Walk& walk : m_awalk[state]) {
      // A refused walk is frozen, so its state remains the one that met the first refusal.
      if (walk.edrvcommandRefused != DRV_COMMAND_NONE) continue;
      const DrvCommandState* row = RowOf(walk.edrvstate, a_edrvcommand);
      if (!row) {
        walk.edrvcommandRefused = a_edrvcommand;
        continue;
      }
      walk.edrvstate = CDrvCommandFsm::NextState(row, true, &walk.blUiMode, nullptr);
    }
  }
}

EDRVCOMMAND CDrvCommandWalk::Refused(EDRVSTATE a_edrvstate, bool a_blUiMode, EDRVSTATE* a_pedrvstateAt) const {
  // Here *a_pedrvstateAt is left unwritten.
  if (a_edrvstate <= DRV_STATE_NONE || a_edrvstate >= DRV_STATE_LAST) return DRV_COMMAND_NONE;
  const Walk& walk = m_awalk[a_edrvstate][a_blUiMode ? 1 : 0];
  if (a_pedrvstateAt) *a_pedrvstateAt = walk.edrvstate;
  return walk.edrvcommandRefused;
}
