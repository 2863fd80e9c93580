#include "db/id/db_id_batchcount.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CBATCHCOUNT::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CBATCHCOUNT::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CBATCHCOUNT::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
