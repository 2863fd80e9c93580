/*
 * Applies the shared magnification rule for the rear side, again on a firmware change, and depends
 * on the "duplex" key.
 */
#include "db/id/db_id_magnificationrearx.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_service.h"

EOSSTS CMAGNIFICATIONREARX::FixAccess() {
  return dbrule::MagnificationAccess(this, true);
}

EOSSTS CMAGNIFICATIONREARX::FixCurrent() {
  if (dbrule::Changed(DB_ID_FIRMWARE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CMAGNIFICATIONREARX::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("duplex"));
}
