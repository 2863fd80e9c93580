/*
 * Makes the access depend on the background adjustment mode, naming change-to-white to the shared
 * rule; a mode change in the same bin renews it.
 */
#include "db/id/db_id_backgroundadjustapplyto.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CBACKGROUNDADJUSTAPPLYTO::FixAccess() {
  return ColorModeAccess(this, DB_ID_BACKGROUNDADJUSTMODE, {DB_ID_BACKGROUNDADJUSTMODE_ENUM_CHANGETOWHITE}, true);
}

EOSSTS CBACKGROUNDADJUSTAPPLYTO::FixCurrent() {
  if (ChangedInBin(DB_ID_BACKGROUNDADJUSTMODE, GetBin())) FixAccess();
  return OS_STS_SUCCESS;
}
