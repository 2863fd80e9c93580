/*
 * Holds no rule of its own: access, changes, defaults and value checks go to the image-address
 * functions with this datum as argument.
 */
#include "db/id/db_id_imageaddress_b.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESS_B::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_B::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_B::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_B::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::IaValidate(this, a_iWindow, a_szValue);
}
