#include "db/id/db_id_meterlamprear.h"

#include "db/id/db_idrule.h"

EOSSTS CMETERLAMPREAR::FixAccess() {
  dbidrule::Db()->SetAccessMeters(this, "meterlamprear", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERLAMPREAR::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CMETERLAMPREAR::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("duplex"));
}
