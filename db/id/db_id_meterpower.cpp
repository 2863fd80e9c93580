#include "db/id/db_id_meterpower.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERPOWER::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "meterpower", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERPOWER::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
