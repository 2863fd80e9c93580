/*
 * Sends the three passes and the value check to the image-address rules, with window and value
 * handed on to the check unchanged.
 */
#include "db/id/db_id_batchstartfunction.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CBATCHSTARTFUNCTION::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CBATCHSTARTFUNCTION::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CBATCHSTARTFUNCTION::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CBATCHSTARTFUNCTION::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}
