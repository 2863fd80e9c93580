#include "db/id/db_id_diagcoolingfan.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGCOOLINGFAN::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGCOOLINGFAN::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagcoolingfan");
  return OS_STS_SUCCESS;
}
