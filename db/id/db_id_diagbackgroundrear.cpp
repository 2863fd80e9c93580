#include "db/id/db_id_diagbackgroundrear.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGBACKGROUNDREAR::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGBACKGROUNDREAR::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagbackgroundrear");
  return OS_STS_SUCCESS;
}
