#include "db/id/db_id_stamptextcolorhex.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTCOLORHEX::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTCOLORHEX::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTCOLORHEX::FixDefault() {
  return dbidrule::StampDefault(this);
}

EOSSTS CSTAMPTEXTCOLORHEX::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::StampColourValidate(this, a_szValue);
}

void CSTAMPTEXTCOLORHEX::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::StampColourXml(this, a_lValue, a_edbdevicedata);
}
