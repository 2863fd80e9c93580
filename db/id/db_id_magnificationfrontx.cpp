#include "db/id/db_id_magnificationfrontx.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_service.h"

EOSSTS CMAGNIFICATIONFRONTX::FixAccess() {
  return dbidrule::MagnificationAccess(this, false);
}

EOSSTS CMAGNIFICATIONFRONTX::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
