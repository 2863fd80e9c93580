/*
 * Makes this message's access follow the text switch; its default comes from the shared stamp
 * rule.
 */
#include "db/id/db_id_stamptextmessage6.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTMESSAGE6::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTMESSAGE6::FixCurrent() {
  // Access is redone only after the switch changes.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTMESSAGE6::FixDefault() {
  return dbrule::StampDefault(this);
}
