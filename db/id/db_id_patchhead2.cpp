#include "db/id/db_id_patchhead2.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHHEAD2::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHHEAD2::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHHEAD2::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CPATCHHEAD2::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}

void CPATCHHEAD2::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
