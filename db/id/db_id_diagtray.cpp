#include "db/id/db_id_diagtray.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGTRAY::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGTRAY::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagtray");
  return OS_STS_SUCCESS;
}
