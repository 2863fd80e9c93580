#include "db/id/db_id_dualstackingpatchtype11.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE11::FixAccess() {
  return dbidrule::DualStackingHighPatchAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE11::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE11::FixDefault() {
  return dbidrule::DualStackingHighPatchDefault(this);
}
