#include "db/id/db_id_metertray.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERTRAY::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "metertray", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERTRAY::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
