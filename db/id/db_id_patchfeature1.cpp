/*
 * Passes each step to the image-address engine; no override calls CDbEnum itself, so any base
 * behaviour must come from there.
 */
#include "db/id/db_id_patchfeature1.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHFEATURE1::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHFEATURE1::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHFEATURE1::FixDefault() {
  return dbrule::IaFixDefault(this);
}

void CPATCHFEATURE1::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
