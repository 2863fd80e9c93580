#include "db/id/db_id_patchlevel2.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHLEVEL2::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHLEVEL2::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHLEVEL2::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

void CPATCHLEVEL2::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
