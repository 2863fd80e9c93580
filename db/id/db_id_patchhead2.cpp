/*
 * Forwards its fixes, validation and output to the image-address engine, as head 1 does. The
 * object passed along is what tells the engine which head is meant.
 */
#include "db/id/db_id_patchhead2.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHHEAD2::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHHEAD2::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHHEAD2::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CPATCHHEAD2::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}

void CPATCHHEAD2::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
