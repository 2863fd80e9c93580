#include "db/id/db_id_dualstackingpatchtype12.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE12::FixAccess() {
  return dbidrule::DualStackingHighPatchAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE12::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE12::FixDefault() {
  return dbidrule::DualStackingHighPatchDefault(this);
}
