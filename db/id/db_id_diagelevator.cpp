#include "db/id/db_id_diagelevator.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGELEVATOR::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGELEVATOR::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagelevator");
  return OS_STS_SUCCESS;
}
