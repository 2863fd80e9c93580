/*
 * Takes the meter's access from the database by name, again when the firmware setting changes.
 */
#include "db/id/db_id_metertray.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERTRAY::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "metertray", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERTRAY::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
