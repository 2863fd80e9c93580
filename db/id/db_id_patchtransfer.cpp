#include "db/id/db_id_patchtransfer.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CPATCHTRANSFER::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CPATCHTRANSFER::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CPATCHTRANSFER::FixDefault() {
  return dbidrule::BaseDefaultWithIa(this);
}

void CPATCHTRANSFER::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbidrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
