#include "db/id/db_id_stamptextindexdigits.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTINDEXDIGITS::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTINDEXDIGITS::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTINDEXDIGITS::FixDefault() {
  return dbidrule::StampDefault(this);
}
