#include "db/id/db_id_stamptexttime.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTTIME::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTTIME::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTTIME::FixDefault() {
  return dbidrule::StampDefault(this);
}
