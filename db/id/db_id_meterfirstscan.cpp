#include "db/id/db_id_meterfirstscan.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERFIRSTSCAN::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "meterfirstscan", false);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERFIRSTSCAN::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
