/*
 * Leaves the value, default and check of this setting to the same image-address rules as level 1.
 */
#include "db/id/db_id_leveltofollow2.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CLEVELTOFOLLOW2::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CLEVELTOFOLLOW2::FixDefault() {
  return dbrule::BaseDefaultWithIa(this);
}

EOSSTS CLEVELTOFOLLOW2::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}
