/*
 * Sets access from the unit's "diagcoolingfan" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diagcoolingfan.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGCOOLINGFAN::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGCOOLINGFAN::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagcoolingfan");
  return OS_STS_SUCCESS;
}
