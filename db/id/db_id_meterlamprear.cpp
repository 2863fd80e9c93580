/*
 * Takes the meter's access from the database by its name, again on a firmware change, and depends
 * on the "duplex" key.
 */
#include "db/id/db_id_meterlamprear.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERLAMPREAR::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "meterlamprear", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERLAMPREAR::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CMETERLAMPREAR::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("duplex"));
}
