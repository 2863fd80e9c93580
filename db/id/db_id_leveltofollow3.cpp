#include "db/id/db_id_leveltofollow3.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CLEVELTOFOLLOW3::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CLEVELTOFOLLOW3::FixDefault() {
  return dbidrule::BaseDefaultWithIa(this);
}

EOSSTS CLEVELTOFOLLOW3::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}
