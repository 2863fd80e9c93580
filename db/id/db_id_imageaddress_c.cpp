/*
 * Delegates access, changes, defaults and value checks to the image-address functions, so a change
 * of rule there reaches this field too.
 */
#include "db/id/db_id_imageaddress_c.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESS_C::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_C::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_C::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_C::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::IaValidate(this, a_iWindow, a_szValue);
}
