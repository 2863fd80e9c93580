#include "db/id/db_id_diagflatbed.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGFLATBED::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGFLATBED::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagflatbed");
  return OS_STS_SUCCESS;
}
