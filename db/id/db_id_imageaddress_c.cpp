#include "db/id/db_id_imageaddress_c.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESS_C::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_C::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_C::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_C::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_szValue);
}
