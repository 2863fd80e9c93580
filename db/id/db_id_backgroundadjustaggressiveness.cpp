/*
 * Keeps the access in step with the background adjustment mode through the shared ColorModeAccess
 * rule.
 */
#include "db/id/db_id_backgroundadjustaggressiveness.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CBACKGROUNDADJUSTAGGRESSIVENESS::FixAccess() {
  return ColorModeAccess(this, DB_ID_BACKGROUNDADJUSTMODE,
                         {DB_ID_BACKGROUNDADJUSTMODE_ENUM_NONE, DB_ID_BACKGROUNDADJUSTMODE_ENUM_AUTOMATICBASIC}, false);
}

EOSSTS CBACKGROUNDADJUSTAGGRESSIVENESS::FixCurrent() {
  // Only a mode change in this setting's own bin renews the access.
  if (ChangedInBin(DB_ID_BACKGROUNDADJUSTMODE, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
