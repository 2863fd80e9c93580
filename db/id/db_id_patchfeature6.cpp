/*
 * Leaves access, current value, default and output to the image-address engine, which tells the
 * settings apart by the object passed.
 */
#include "db/id/db_id_patchfeature6.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHFEATURE6::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHFEATURE6::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHFEATURE6::FixDefault() {
  return dbrule::IaFixDefault(this);
}

void CPATCHFEATURE6::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
