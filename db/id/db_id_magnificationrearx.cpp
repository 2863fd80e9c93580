#include "db/id/db_id_magnificationrearx.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_service.h"

EOSSTS CMAGNIFICATIONREARX::FixAccess() {
  return dbidrule::MagnificationAccess(this, true);
}

EOSSTS CMAGNIFICATIONREARX::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CMAGNIFICATIONREARX::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("duplex"));
}
