#include "db/id/db_id_diagfeederclutch.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGFEEDERCLUTCH::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGFEEDERCLUTCH::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagfeederclutch");
  return OS_STS_SUCCESS;
}
