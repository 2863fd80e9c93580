/*
 * Hands access and default to the shared dual-stacking rules; of all changes, FixCurrent answers
 * that of the master switch, by refreshing access.
 */
#include "db/id/db_id_dualstackingpatchtransfer.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTRANSFER::FixAccess() {
  return dbrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTRANSFER::FixCurrent() {
  if (dbrule::Changed(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTRANSFER::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
