/*
 * Keeps the first length bound's access in step with the switch and length mode, and its value in
 * step with the second bound.
 */
#include "db/id/db_id_dualstackinglength1.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGLENGTH1::FixAccess() {
  bool used = dbrule::Current(DB_ID_DUALSTACKINGLENGTHMODE) != DB_ID_DUALSTACKINGLENGTHMODE_ENUM_NONE;
  SetAccess(dbrule::DualStackingOn() && used ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH1::FixCurrent() {
  // A changed switch or mode refreshes access alone; the bound is not compared on that pass.
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED) || dbrule::Changed(DB_ID_DUALSTACKINGLENGTHMODE)) return FixAccess();
  if (!dbrule::Changed(DB_ID_DUALSTACKINGLENGTH2)) return OS_STS_SUCCESS;
  // Follow the second bound down, but never below this bound's own range.
  int second = dbrule::Current(DB_ID_DUALSTACKINGLENGTH2);
  // At 300 with a minimum of 100, a second bound of 200 pulls this to 200, but 50 leaves 300.
  if (second < GetCurrentLong() && second >= GetMin()) SetCurrentLong(second);
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTH1::FixDefault() {
  return dbrule::DualStackingLengthDefault(this, "dualstackinglength1");
}
