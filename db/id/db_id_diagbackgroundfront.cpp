#include "db/id/db_id_diagbackgroundfront.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGBACKGROUNDFRONT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGBACKGROUNDFRONT::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagbackgroundfront");
  return OS_STS_SUCCESS;
}
