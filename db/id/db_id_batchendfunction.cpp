#include "db/id/db_id_batchendfunction.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CBATCHENDFUNCTION::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CBATCHENDFUNCTION::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CBATCHENDFUNCTION::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
