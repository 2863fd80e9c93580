/*
 * Sends the three passes and the value check to the image-address rules; Validate does not call
 * the base class's check itself.
 */
#include "db/id/db_id_batchlevel.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CBATCHLEVEL::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CBATCHLEVEL::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CBATCHLEVEL::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CBATCHLEVEL::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}
