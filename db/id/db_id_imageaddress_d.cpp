/*
 * Routes access, changes, defaults and value checks to the image-address functions and returns
 * their status unchanged to the caller.
 */
#include "db/id/db_id_imageaddress_d.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESS_D::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_D::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_D::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_D::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::IaValidate(this, a_iWindow, a_szValue);
}
