#include "db/id/db_id_leveltofollow1.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CLEVELTOFOLLOW1::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CLEVELTOFOLLOW1::FixDefault() {
  return dbidrule::BaseDefaultWithIa(this);
}

EOSSTS CLEVELTOFOLLOW1::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}
