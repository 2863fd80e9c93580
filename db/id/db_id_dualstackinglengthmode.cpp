#include "db/id/db_id_dualstackinglengthmode.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGLENGTHMODE::FixAccess() {
  return dbidrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGLENGTHMODE::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGLENGTHMODE::FixDefault() {
  return dbidrule::DualStackingDefault(this);
}
