/*
 * Sets access from the diagnostic keyed "diaglampfront", unlike the class name, and again when the
 * firmware setting changes.
 */
#include "db/id/db_id_diagfrontlamps.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGFRONTLAMPS::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGFRONTLAMPS::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diaglampfront");
  return OS_STS_SUCCESS;
}
