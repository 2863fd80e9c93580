#include "db/id/db_id_printertest.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERTEST::FixAccess() {
  bool flatbed = dbidrule::Current(DB_ID_PAPERSOURCE) == DB_ID_PAPERSOURCE_ENUM_FLATBED;
  SetAccess(flatbed ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERTEST::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERTEST::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::HasKey("printer"));
}
