#include "db/id/db_id_dualstackingpatchtype6.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTYPE6::FixAccess() {
  return dbidrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTYPE6::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTYPE6::FixDefault() {
  return dbidrule::DualStackingDefault(this);
}
