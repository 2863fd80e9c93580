#include "db/id/db_id_batchstartfunction.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CBATCHSTARTFUNCTION::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CBATCHSTARTFUNCTION::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CBATCHSTARTFUNCTION::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CBATCHSTARTFUNCTION::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}
