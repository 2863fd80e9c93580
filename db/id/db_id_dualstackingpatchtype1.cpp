/*
 * Follows the common dual-stacking rules, not the high-patch ones, for access and default, and
 * refreshes access when the master switch changes.
 */
#include "db/id/db_id_dualstackingpatchtype1.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE1::FixAccess() {
  return dbrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE1::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE1::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
