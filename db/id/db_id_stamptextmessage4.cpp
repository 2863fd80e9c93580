/*
 * Makes this message's access follow the text switch; its default comes from the shared stamp
 * rule.
 */
#include "db/id/db_id_stamptextmessage4.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTMESSAGE4::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTMESSAGE4::FixCurrent() {
  // Access is redone only after the switch changes.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTMESSAGE4::FixDefault() {
  return dbrule::StampDefault(this);
}
