#include "db/id/db_id_diagcleanmode.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGCLEANMODE::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGCLEANMODE::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagcleanmode");
  return OS_STS_SUCCESS;
}
