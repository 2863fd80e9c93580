/*
 * Passes access, changes, defaults and the check of a new value to the image-address rules,
 * handing over the datum itself each time.
 */
#include "db/id/db_id_imageaddress_a.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESS_A::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESS_A::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS_A::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS_A::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::IaValidate(this, a_iWindow, a_szValue);
}
