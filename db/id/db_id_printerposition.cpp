#include "db/id/db_id_printerposition.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERPOSITION::FixAccess() {
  bool printing = dbidrule::Current(DB_ID_PRINTERENABLED) != DB_ID_PRINTERENABLED_ENUM_FALSE &&
                  dbidrule::Current(DB_ID_PAPERSOURCE) != DB_ID_PAPERSOURCE_ENUM_FLATBED;
  bool testing = dbidrule::Current(DB_ID_PRINTERTEST) == DB_ID_PRINTERTEST_ENUM_TRUE;
  SetAccess(printing || testing ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERPOSITION::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INDEXINGFORMAT) || dbidrule::PrinterAccessTrigger()) return FixAccess();
  if (dbidrule::ChangedId(DB_ID_PHYSICALHEIGHTADJUST)) dbidrule::Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  if (WasModified()) dbidrule::Db()->FixRangeFromPhysicalHeightAdjust(this, true);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERPOSITION::FixDefault() {
  if (!dbidrule::HasKey("printer")) return dbidrule::SupportedWhen(this, false);
  dbidrule::RangeFromModel(this, "printerposition");
  dbidrule::Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  return OS_STS_SUCCESS;
}
