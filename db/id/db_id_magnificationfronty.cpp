/*
 * Applies the shared magnification rule for the front side, again whenever the firmware setting
 * changes.
 */
#include "db/id/db_id_magnificationfronty.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_service.h"

EOSSTS CMAGNIFICATIONFRONTY::FixAccess() {
  return dbrule::MagnificationAccess(this, false);
}

EOSSTS CMAGNIFICATIONFRONTY::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}
