/*
 * Sets access from the unit's "diagfeederclutch" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diagfeederclutch.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGFEEDERCLUTCH::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGFEEDERCLUTCH::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagfeederclutch");
  return OS_STS_SUCCESS;
}
