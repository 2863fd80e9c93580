/*
 * Takes the meter's access from the database by its name, and again when the firmware setting
 * changes.
 */
#include "db/id/db_id_meterpagecount.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERPAGECOUNT::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "meterpagecount", false);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERPAGECOUNT::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
