/*
 * Hands its fixes and device output to the image-address engine, returning the engine's status
 * unchanged and keeping no state here.
 */
#include "db/id/db_id_patchfeature4.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHFEATURE4::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHFEATURE4::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHFEATURE4::FixDefault() {
  return dbrule::IaFixDefault(this);
}

void CPATCHFEATURE4::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
