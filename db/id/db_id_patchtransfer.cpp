/*
 * Leaves access, current value and output to the image-address engine, but takes its default from
 * BaseDefaultWithIa instead of IaFixDefault.
 */
#include "db/id/db_id_patchtransfer.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CPATCHTRANSFER::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CPATCHTRANSFER::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CPATCHTRANSFER::FixDefault() {
  return dbrule::BaseDefaultWithIa(this);
}

void CPATCHTRANSFER::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  dbrule::IaMakeXml(this, a_lValue, a_edbdevicedata);
}
