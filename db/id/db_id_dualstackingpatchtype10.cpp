#include "db/id/db_id_dualstackingpatchtype10.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE10::FixAccess() {
  return dbidrule::DualStackingHighPatchAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE10::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE10::FixDefault() {
  return dbidrule::DualStackingHighPatchDefault(this);
}
