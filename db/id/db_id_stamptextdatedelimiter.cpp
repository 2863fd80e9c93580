/*
 * Makes the date delimiter's access follow the text switch; the default comes from the shared
 * stamp rule.
 */
#include "db/id/db_id_stamptextdatedelimiter.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTDATEDELIMITER::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTDATEDELIMITER::FixCurrent() {
  // Access is redone only after the switch changes.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTDATEDELIMITER::FixDefault() {
  return dbrule::StampDefault(this);
}
