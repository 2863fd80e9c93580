#include "db/id/db_id_printerenabled.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERENABLED::FixAccess() {
  bool blocked = dbidrule::Current(DB_ID_PAPERSOURCE) == DB_ID_PAPERSOURCE_ENUM_FLATBED ||
                 dbidrule::Current(DB_ID_PRINTERTEST) == DB_ID_PRINTERTEST_ENUM_TRUE;
  SetAccess(blocked ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERENABLED::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_PAPERSOURCE) || dbidrule::ChangedId(DB_ID_PRINTERTEST)) return FixAccess();
  return dbidrule::SwitchWithIndexingFormat(this);
}

EOSSTS CPRINTERENABLED::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("printer"));
}
