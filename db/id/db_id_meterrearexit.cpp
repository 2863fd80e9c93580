#include "db/id/db_id_meterrearexit.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERREAREXIT::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "meterrearexit", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERREAREXIT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
