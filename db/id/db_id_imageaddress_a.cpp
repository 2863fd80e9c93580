#include "db/id/db_id_imageaddress_a.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESS_A::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_A::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_A::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_A::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_szValue);
}
