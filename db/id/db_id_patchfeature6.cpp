#include "db/id/db_id_patchfeature6.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHFEATURE6::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHFEATURE6::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHFEATURE6::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

void CPATCHFEATURE6::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
