#include "db/id/db_id_stamptexttemplateoptions.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_stamp.h"

EOSSTS CSTAMPTEXTTEMPLATEOPTIONS::FixAccess() {
  return dbidrule::StampSwitchAccess(this, DB_ID_STAMPTEXT);
}

EOSSTS CSTAMPTEXTTEMPLATEOPTIONS::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_STAMPTEXT)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CSTAMPTEXTTEMPLATEOPTIONS::FixDefault() {
  if (!dbidrule::HasKey("stamp")) return dbidrule::SupportedWhen(this, false);
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
