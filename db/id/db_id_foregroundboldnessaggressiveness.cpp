/*
 * Binds the access to the boldness mode of the same bin, with automatic as the only mode passed to
 * the shared colour-mode rule.
 */
#include "db/id/db_id_foregroundboldnessaggressiveness.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CFOREGROUNDBOLDNESSAGGRESSIVENESS::FixAccess() {
  return ColorModeAccess(this, DB_ID_FOREGROUNDBOLDNESSMODE, {DB_ID_FOREGROUNDBOLDNESSMODE_ENUM_AUTOMATIC}, true);
}

EOSSTS CFOREGROUNDBOLDNESSAGGRESSIVENESS::FixCurrent() {
  if (ChangedInBin(DB_ID_FOREGROUNDBOLDNESSMODE, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
