#include "db/id/db_id_patchhead1.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHHEAD1::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHHEAD1::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHHEAD1::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CPATCHHEAD1::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}

void CPATCHHEAD1::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
