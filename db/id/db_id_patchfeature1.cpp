#include "db/id/db_id_patchfeature1.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHFEATURE1::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHFEATURE1::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHFEATURE1::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

void CPATCHFEATURE1::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
