#include "db/id/db_id_dualstackingpatchtype14.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE14::FixAccess() {
  return dbidrule::DualStackingHighPatchAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE14::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE14::FixDefault() {
  return dbidrule::DualStackingHighPatchDefault(this);
}
