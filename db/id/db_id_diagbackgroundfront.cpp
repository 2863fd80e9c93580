/*
 * Sets the control's access from the unit's "diagbackgroundfront" diagnostic, and again when the
 * firmware setting changes.
 */
#include "db/id/db_id_diagbackgroundfront.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGBACKGROUNDFRONT::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGBACKGROUNDFRONT::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagbackgroundfront");
  return OS_STS_SUCCESS;
}
