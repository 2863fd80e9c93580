#include "db/id/db_id_imageaddress_b.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESS_B::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_B::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_B::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_B::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_szValue);
}
