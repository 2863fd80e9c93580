#include "db/id/db_id_magnificationfronty.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_service.h"

EOSSTS CMAGNIFICATIONFRONTY::FixAccess() {
  return dbidrule::MagnificationAccess(this, false);
}

EOSSTS CMAGNIFICATIONFRONTY::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
