#include "db/id/db_id_diagimagetest.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGIMAGETEST::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGIMAGETEST::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagimagetest");
  return OS_STS_SUCCESS;
}
