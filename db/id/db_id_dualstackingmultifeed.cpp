#include "db/id/db_id_dualstackingmultifeed.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGMULTIFEED::FixAccess() {
  return dbidrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGMULTIFEED::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGMULTIFEED::FixDefault() {
  return dbidrule::DualStackingDefault(this);
}
