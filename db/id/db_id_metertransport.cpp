#include "db/id/db_id_metertransport.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERTRANSPORT::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "metertransport", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERTRANSPORT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
