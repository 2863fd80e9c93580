#include "db/id/db_id_dualstackingpatchtype13.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE13::FixAccess() {
  return dbidrule::DualStackingHighPatchAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE13::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE13::FixDefault() {
  return dbidrule::DualStackingHighPatchDefault(this);
}
