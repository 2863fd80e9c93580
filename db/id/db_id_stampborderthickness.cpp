/*
 * Makes the thickness follow the border switch for access, with its default from the shared stamp
 * rule.
 */
#include "db/id/db_id_stampborderthickness.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPBORDERTHICKNESS::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPBORDER);
}

EOSSTS CSTAMPBORDERTHICKNESS::FixCurrent() {
  // An unchanged switch leaves access alone.
  if (dbrule::Changed(DB_ID_STAMPBORDER)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPBORDERTHICKNESS::FixDefault() {
  return dbrule::StampDefault(this);
}
