/*
 * Sets the control's access from the unit's "diagbackgroundrear" diagnostic, and again when the
 * firmware setting changes.
 */
#include "db/id/db_id_diagbackgroundrear.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGBACKGROUNDREAR::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGBACKGROUNDREAR::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagbackgroundrear");
  return OS_STS_SUCCESS;
}
