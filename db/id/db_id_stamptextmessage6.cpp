#include "db/id/db_id_stamptextmessage6.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTMESSAGE6::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTMESSAGE6::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTMESSAGE6::FixDefault() {
  return dbidrule::StampDefault(this);
}
