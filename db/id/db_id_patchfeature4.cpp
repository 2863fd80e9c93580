#include "db/id/db_id_patchfeature4.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHFEATURE4::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHFEATURE4::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHFEATURE4::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

void CPATCHFEATURE4::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
