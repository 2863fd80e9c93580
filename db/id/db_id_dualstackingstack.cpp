/*
 * Access and default come from the shared dual-stacking rules, and a change of the master switch
 * makes FixCurrent refresh access.
 */
#include "db/id/db_id_dualstackingstack.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGSTACK::FixAccess() {
  return dbrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGSTACK::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGSTACK::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
