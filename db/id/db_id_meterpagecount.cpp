#include "db/id/db_id_meterpagecount.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERPAGECOUNT::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "meterpagecount", false);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERPAGECOUNT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
