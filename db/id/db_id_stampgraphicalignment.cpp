/*
 * Makes the alignment's access follow the graphic switch; the default comes from the shared stamp
 * rule.
 */
#include "db/id/db_id_stampgraphicalignment.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPGRAPHICALIGNMENT::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPGRAPHIC);
}

EOSSTS CSTAMPGRAPHICALIGNMENT::FixCurrent() {
  // Access is redone only after the switch changes.
  if (dbrule::Changed(DB_ID_STAMPGRAPHIC)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPGRAPHICALIGNMENT::FixDefault() {
  return dbrule::StampDefault(this);
}
