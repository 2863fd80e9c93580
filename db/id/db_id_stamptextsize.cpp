#include "db/id/db_id_stamptextsize.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTSIZE::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTSIZE::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTSIZE::FixDefault() {
  return dbidrule::StampDefault(this);
}
