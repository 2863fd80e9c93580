#include "db/id/db_id_stampgraphicalignment.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPGRAPHICALIGNMENT::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPGRAPHIC);
}

EOSSTS CSTAMPGRAPHICALIGNMENT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPGRAPHIC)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPGRAPHICALIGNMENT::FixDefault() {
  return dbidrule::StampDefault(this);
}
