#include "db/id/db_id_leveltofollow2.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CLEVELTOFOLLOW2::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CLEVELTOFOLLOW2::FixDefault() {
  return dbidrule::BaseDefaultWithIa(this);
}

EOSSTS CLEVELTOFOLLOW2::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}
