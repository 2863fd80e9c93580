#include "db/id/db_id_magnificationreary.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_service.h"

EOSSTS CMAGNIFICATIONREARY::FixAccess() {
  return dbidrule::MagnificationAccess(this, true);
}

EOSSTS CMAGNIFICATIONREARY::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CMAGNIFICATIONREARY::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("duplex"));
}
