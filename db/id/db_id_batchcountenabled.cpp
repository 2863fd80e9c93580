#include "db/id/db_id_batchcountenabled.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CBATCHCOUNTENABLED::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CBATCHCOUNTENABLED::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CBATCHCOUNTENABLED::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
