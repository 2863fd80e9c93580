/*
 * Takes the meter's access from the database by its name, and again when the firmware setting
 * changes.
 */
#include "db/id/db_id_meterfirstscan.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERFIRSTSCAN::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "meterfirstscan", false);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERFIRSTSCAN::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
