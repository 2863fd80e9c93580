/*
 * Sets access from the unit's "diaglockcamera" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diaglockcamera.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGLOCKCAMERA::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGLOCKCAMERA::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diaglockcamera");
  return OS_STS_SUCCESS;
}
