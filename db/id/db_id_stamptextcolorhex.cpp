/*
 * Ties the text colour's access to the text switch, and leaves default, validation and XML output
 * to the shared stamp rules.
 */
#include "db/id/db_id_stamptextcolorhex.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXTCOLORHEX::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTCOLORHEX::FixCurrent() {
  // Without a change of the text switch, the access set earlier stands.
  if (dbrule::Changed(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTCOLORHEX::FixDefault() {
  return dbrule::StampDefault(this);
}

EOSSTS CSTAMPTEXTCOLORHEX::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::StampColourValidate(this, a_szValue);
}

void CSTAMPTEXTCOLORHEX::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::StampColourXml(this, a_lValue, a_edbdevicedata);
}
