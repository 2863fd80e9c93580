#include "db/id/db_id_imageaddress_d.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESS_D::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_D::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_D::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_D::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_szValue);
}
