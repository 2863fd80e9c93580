/*
 * Sets access from the unit's "diagimagetest" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diagimagetest.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGIMAGETEST::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGIMAGETEST::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagimagetest");
  return OS_STS_SUCCESS;
}
