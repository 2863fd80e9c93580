/*
 * Passes this setting's current value, default and validation to the shared image-address rules
 * and returns their status.
 */
#include "db/id/db_id_leveltofollow1.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CLEVELTOFOLLOW1::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CLEVELTOFOLLOW1::FixDefault() {
  return dbrule::BaseDefaultWithIa(this);
}

EOSSTS CLEVELTOFOLLOW1::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}
