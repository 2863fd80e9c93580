/*
 * Uses the high-patch variants of the dual-stacking rules for both access and default, and
 * refreshes access when the master switch changes.
 */
#include "db/id/db_id_dualstackingpatchtype11.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE11::FixAccess() {
  return dbrule::DualStackingHighPatchAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE11::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE11::FixDefault() {
  return dbrule::DualStackingHighPatchDefault(this);
}
