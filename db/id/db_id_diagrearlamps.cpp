#include "db/id/db_id_diagrearlamps.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGREARLAMPS::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGREARLAMPS::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diaglamprear");
  return OS_STS_SUCCESS;
}
