/*
 * Keeps the second length bound's access in step with the switch and length mode, and its value in
 * step with the first bound.
 */
#include "db/id/db_id_dualstackinglength2.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGLENGTH2::FixAccess() {
  // The mode is tested first, so outside "between" the bound is hidden even when dual stacking is
  // off.
  if (dbrule::Current(DB_ID_DUALSTACKINGLENGTHMODE) != DB_ID_DUALSTACKINGLENGTHMODE_ENUM_BETWEEN)
    SetAccess(DB_ACCESS_HIDDEN);
  else
    SetAccess(dbrule::DualStackingOn() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH2::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED) || dbrule::Changed(DB_ID_DUALSTACKINGLENGTHMODE)) return FixAccess();
  if (!dbrule::Changed(DB_ID_DUALSTACKINGLENGTH1)) return OS_STS_SUCCESS;
  // Follow the first bound up, but never above this bound's own range.
  int first = dbrule::Current(DB_ID_DUALSTACKINGLENGTH1);
  // At 200 with a maximum of 400, a first bound of 300 lifts this to 300, but 500 leaves 200.
  if (first > GetCurrentLong() && first <= GetMax()) SetCurrentLong(first);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH2::FixDefault() {
  return dbrule::DualStackingLengthDefault(this, "dualstackinglength2");
}
