/*
 * Access and default come from the shared dual-stacking rules, and a change of the master switch
 * makes FixCurrent work out access again.
 */
#include "db/id/db_id_dualstackingmultifeed.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGMULTIFEED::FixAccess() {
  return dbrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGMULTIFEED::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGMULTIFEED::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
