/*
 * Takes the meter's access from the database by name, again when the firmware setting changes.
 */
#include "db/id/db_id_meterrearexit.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERREAREXIT::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "meterrearexit", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERREAREXIT::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
