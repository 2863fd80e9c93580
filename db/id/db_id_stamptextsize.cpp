/*
 * Makes the text size's access follow the text switch; the default comes from the shared stamp
 * rule.
 */
#include "db/id/db_id_stamptextsize.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTSIZE::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTSIZE::FixCurrent() {
  // An unchanged switch leaves access alone.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTSIZE::FixDefault() {
  return dbrule::StampDefault(this);
}
