/*
 * Takes the meter's access from the database by name, again when the firmware setting changes.
 */
#include "db/id/db_id_metertransport.h"

#include "db/id/rule/db_rule.h"

EOSSTS CMETERTRANSPORT::FixAccess() {
  dbrule::Db()->SetAccessMeters(this, "metertransport", true);
  return OS_STS_SUCCESS;
}

EOSSTS CMETERTRANSPORT::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
