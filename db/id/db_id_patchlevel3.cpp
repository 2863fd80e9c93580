#include "db/id/db_id_patchlevel3.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHLEVEL3::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHLEVEL3::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHLEVEL3::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

void CPATCHLEVEL3::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
