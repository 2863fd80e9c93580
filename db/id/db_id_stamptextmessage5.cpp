/*
 * Makes this message's access follow the text switch; its default comes from the shared stamp
 * rule.
 */
#include "db/id/db_id_stamptextmessage5.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTMESSAGE5::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTMESSAGE5::FixCurrent() {
  // Access is redone only after the switch changes.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTMESSAGE5::FixDefault() {
  return dbrule::StampDefault(this);
}
