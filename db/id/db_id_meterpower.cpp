/*
 * Takes the meter's access from the database by name, again when the firmware setting changes.
 */
#include "db/id/db_id_meterpower.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERPOWER::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "meterpower", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERPOWER::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
