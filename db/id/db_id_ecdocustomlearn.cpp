/*
 * Withholds the learning name when no dropout values are loaded, and sends it to the device only
 * while the learning state is set.
 */
#include "db/id/db_id_ecdocustomlearn.h"

#include "db/id/db_id_ecdocustomcleardata.h"

EOSSTS CECDOCUSTOMLEARN::FixDefault() {
  if (!CECDOCUSTOMCLEARDATA::IsDropoutOffered(this)) return OS_STS_SUCCESS;
  return CDbString::FixDefault();
}

void CECDOCUSTOMLEARN::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  if (CDbDatum::TestDbState(DB_STATE_ECDOLEARN)) CDbString::MakeXml(a_lValue, a_edbdevicedata);
}
