/*
 * Leaves access and default to the shared dual-stacking rules; FixCurrent reacts to the master
 * switch alone and then works out access again.
 */
#include "db/id/db_id_dualstackinglengthmode.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGLENGTHMODE::FixAccess() {
  return dbrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGLENGTHMODE::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTHMODE::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
