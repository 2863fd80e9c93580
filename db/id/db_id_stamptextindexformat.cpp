/*
 * Makes the index format's access follow the text switch; the default comes from the shared stamp
 * rule.
 */
#include "db/id/db_id_stamptextindexformat.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTINDEXFORMAT::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTINDEXFORMAT::FixCurrent() {
  // Access is redone only after the switch changes.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTINDEXFORMAT::FixDefault() {
  return dbrule::StampDefault(this);
}
