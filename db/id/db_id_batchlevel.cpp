#include "db/id/db_id_batchlevel.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CBATCHLEVEL::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CBATCHLEVEL::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CBATCHLEVEL::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CBATCHLEVEL::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}
