/*
 * Sets access from the unit's "diagflatbed" diagnostic, and repeats this when the firmware setting
 * changes.
 */
#include "db/id/db_id_diagflatbed.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGFLATBED::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGFLATBED::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagflatbed");
  return OS_STS_SUCCESS;
}
