#include "db/id/db_id_diaglockcamera.h"

#include "db/id/db_idrule.h"

EOSSTS CDIAGLOCKCAMERA::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGLOCKCAMERA::FixDefault() {
  dbidrule::Db()->SetAccessDiag(this, "diaglockcamera");
  return OS_STS_SUCCESS;
}
