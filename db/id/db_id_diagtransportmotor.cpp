#include "db/id/db_id_diagtransportmotor.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGTRANSPORTMOTOR::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGTRANSPORTMOTOR::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diagadfmotor");
  return OS_STS_SUCCESS;
}
