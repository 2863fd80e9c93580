/*
 * Leaves its fixes and device output to the image-address engine, through the same calls as patch
 * level 2 makes.
 */
#include "db/id/db_id_patchlevel3.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHLEVEL3::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHLEVEL3::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHLEVEL3::FixDefault() {
  return dbrule::IaFixDefault(this);
}

void CPATCHLEVEL3::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
