/*
 * Leaves its fixes and device output to the image-address engine; a change to its behaviour
 * belongs in those shared rules.
 */
#include "db/id/db_id_patchlevel2.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHLEVEL2::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHLEVEL2::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHLEVEL2::FixDefault() {
  return dbrule::IaFixDefault(this);
}

void CPATCHLEVEL2::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
