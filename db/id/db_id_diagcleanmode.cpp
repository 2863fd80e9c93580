/*
 * Sets access from the unit's "diagcleanmode" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diagcleanmode.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGCLEANMODE::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGCLEANMODE::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagcleanmode");
  return OS_STS_SUCCESS;
}
