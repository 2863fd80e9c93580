#include "db/id/db_id_stampbordercolorhex.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPBORDERCOLORHEX::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPBORDER);
}

EOSSTS CSTAMPBORDERCOLORHEX::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPBORDER)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPBORDERCOLORHEX::FixDefault() {
  return dbidrule::StampDefault(this);
}

EOSSTS CSTAMPBORDERCOLORHEX::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::StampColourValidate(this, a_szValue);
}

void CSTAMPBORDERCOLORHEX::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::StampColourXml(this, a_lValue, a_edbdevicedata);
}
