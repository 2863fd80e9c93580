#include "db/id/db_id_stampborderthickness.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPBORDERTHICKNESS::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPBORDER);
}

EOSSTS CSTAMPBORDERTHICKNESS::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPBORDER)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPBORDERTHICKNESS::FixDefault() {
  return dbidrule::StampDefault(this);
}
