/*
 * Forwards its fixes, validation and output to the image-address engine. The calls go through the
 * dbidrule namespace, while heads 1 and 2 go through dbrule.
 */
#include "db/id/db_id_patchhead3.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHHEAD3::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHHEAD3::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHHEAD3::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CPATCHHEAD3::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_iValue);
}

void CPATCHHEAD3::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
