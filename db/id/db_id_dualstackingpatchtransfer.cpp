#include "db/id/db_id_dualstackingpatchtransfer.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_dualstacking.h"

EOSSTS CDUALSTACKINGPATCHTRANSFER::FixAccess() {
  return dbidrule::DualStackingAccess(this);
}

EOSSTS CDUALSTACKINGPATCHTRANSFER::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_DUALSTACKINGENABLED)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CDUALSTACKINGPATCHTRANSFER::FixDefault() {
  return dbidrule::DualStackingDefault(this);
}
