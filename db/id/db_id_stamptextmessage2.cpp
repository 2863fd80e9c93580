/*
 * Makes this message's access follow the text switch, not the other messages; its default comes
 * from the shared stamp rule.
 */
#include "db/id/db_id_stamptextmessage2.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTMESSAGE2::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTMESSAGE2::FixCurrent() {
  // An unchanged switch leaves access alone.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTMESSAGE2::FixDefault() {
  return dbrule::StampDefault(this);
}
