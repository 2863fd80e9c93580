#include "db/id/db_id_ecdocustomcleardata.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

// Without entries from the scanner there is no dropout at all; without
// custom dropout the learning settings are not offered.
bool CECDOCUSTOMCLEARDATA::IsDropoutOffered(CDbDatum* a_pdbdatum) {
  if (!DropoutValuesLoaded()) {
    a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
    return false;
  }
  if (!HasKey("ecdocustom")) a_pdbdatum->SetAccess(DB_ACCESS_UNDEFINED);
  return true;
}

EOSSTS CECDOCUSTOMCLEARDATA::FixDefault() {
  if (!IsDropoutOffered(this)) return OS_STS_SUCCESS;
  return CDbEnum::FixDefault();
}

void CECDOCUSTOMCLEARDATA::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (CDbDatum::TestDbState(DB_STATE_ECDOLEARN)) CDbEnum::MakeXml(a_lValue, a_edbdevicedata);
}
