#include "db/id/db_id_meterlampfront.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERLAMPFRONT::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "meterlampfront", false);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERLAMPFRONT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
