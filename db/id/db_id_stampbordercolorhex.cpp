/*
 * Ties the border colour's access to the border switch, and leaves default, validation and XML
 * output to the shared stamp rules.
 */
#include "db/id/db_id_stampbordercolorhex.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPBORDERCOLORHEX::FixAccess() {
  return dbrule::StampSwitchAccess(this, DB_ID_STAMPBORDER);
}

EOSSTS CSTAMPBORDERCOLORHEX::FixCurrent() {
  // Without a change of the border switch, the access set earlier stands.
  if (dbrule::Changed(DB_ID_STAMPBORDER)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPBORDERCOLORHEX::FixDefault() {
  return dbrule::StampDefault(this);
}

EOSSTS CSTAMPBORDERCOLORHEX::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::StampColourValidate(this, a_szValue);
}

void CSTAMPBORDERCOLORHEX::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::StampColourXml(this, a_lValue, a_edbdevicedata);
}
