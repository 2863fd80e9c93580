#include "db/id/db_id_stamptextdate.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTDATE::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTDATE::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTDATE::FixDefault() {
  return dbidrule::StampDefault(this);
}
