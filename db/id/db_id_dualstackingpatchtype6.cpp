/*
 * Follows the common dual-stacking rules, not the high-patch ones, for access and default, and
 * refreshes access when the master switch changes.
 */
#include "db/id/db_id_dualstackingpatchtype6.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE6::FixAccess() {
  return dbrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE6::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE6::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
