/*
 * Forwards its fixes, validation and output to the image-address engine through dbidrule, as head
 * 3 does. Validate returns the engine's verdict without a check of its own.
 */
#include "db/id/db_id_patchhead4.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHHEAD4::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHHEAD4::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHHEAD4::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CPATCHHEAD4::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}

void CPATCHHEAD4::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
