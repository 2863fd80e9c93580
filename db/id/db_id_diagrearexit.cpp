/*
 * Sets access from the unit's "diagrearexit" diagnostic, and repeats this when the firmware
 * setting changes.
 */
#include "db/id/db_id_diagrearexit.h"

#include "db/id/rule/db_rule.h"

EOSSTS CDIAGREAREXIT::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixDefault();
  return OS_STS_SUCCESS;
}

EOSSTS CDIAGREAREXIT::FixDefault() {
  dbrule::Db()->SetAccessDiag(this, "diagrearexit");
  return OS_STS_SUCCESS;
}
