/*
 * Sets access from the unit's "diagelevator" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diagelevator.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGELEVATOR::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGELEVATOR::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagelevator");
  return OS_STS_SUCCESS;
}
