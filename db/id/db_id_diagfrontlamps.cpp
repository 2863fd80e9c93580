#include "db/id/db_id_diagfrontlamps.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGFRONTLAMPS::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGFRONTLAMPS::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diaglampfront");
  return OS_STS_SUCCESS;
}
