/*
 * Leaves the value, default and check of this setting to the same image-address rules as level 1.
 */
#include "db/id/db_id_leveltofollow3.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CLEVELTOFOLLOW3::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CLEVELTOFOLLOW3::FixDefault() {
  return dbrule::BaseDefaultWithIa(this);
}

EOSSTS CLEVELTOFOLLOW3::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}
