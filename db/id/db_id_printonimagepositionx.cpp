#include "db/id/db_id_printonimagepositionx.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTONIMAGEPOSITIONX::FixAccess() {
  if (!dbidrule::PrintOnImagePositionSupported("printonimagepositionx")) return dbidrule::SupportedWhen(this, false);
  SetAccess(dbidrule::Db()->IsDigitalPrintingEnabled() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONX::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INDEXINGFORMAT) || dbidrule::PrinterAccessTrigger()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONX::FixDefault() {
  if (!dbidrule::PrintOnImagePositionSupported("printonimagepositionx")) return dbidrule::SupportedWhen(this, false);
  dbidrule::RangeFromModel(this, "printonimagepositionx");
  return OS_STS_SUCCESS;
}
