#include "db/id/db_id_dualstackingpatchtype1.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE1::FixAccess() {
  return dbidrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE1::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE1::FixDefault() {
  return dbidrule::DualStackingDefault(this);
}
