/*
 * Forwards its fixes, validation and output to the image-address engine. Validate adds no check of
 * its own, so the engine's status alone accepts or refuses a value.
 */
#include "db/id/db_id_patchhead1.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHHEAD1::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHHEAD1::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHHEAD1::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CPATCHHEAD1::Validate(int a_iWindow, int a_iValue) {
  return dbrule::IaValidate(this, a_iWindow, a_iValue);
}

void CPATCHHEAD1::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
