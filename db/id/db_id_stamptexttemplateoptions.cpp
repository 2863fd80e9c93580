/*
 * Makes the template options follow the text switch for access, and resets them directly instead
 * of through the shared stamp default.
 */
#include "db/id/db_id_stamptexttemplateoptions.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTTEMPLATEOPTIONS::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTTEMPLATEOPTIONS::FixCurrent() {
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTTEMPLATEOPTIONS::FixDefault() {
  // Without the "stamp" key the setting is marked unsupported and no reset happens.
  if (!dbrule::HasKey("stamp")) return dbrule::SupportedWhen(this, false);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
