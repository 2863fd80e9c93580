#include "db/id/db_id_diagrearexit.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGREAREXIT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGREAREXIT::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagrearexit");
  return OS_STS_SUCCESS;
}
