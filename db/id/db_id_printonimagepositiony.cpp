#include "db/id/db_id_printonimagepositiony.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTONIMAGEPOSITIONY::FixAccess() {
  if (!dbidrule::PrintOnImagePositionSupported("printonimagepositiony")) return dbidrule::SupportedWhen(this, false);
  SetAccess(dbidrule::Db()->IsDigitalPrintingEnabled() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONY::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INDEXINGFORMAT) || dbidrule::PrinterAccessTrigger()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONY::FixDefault() {
  if (!dbidrule::PrintOnImagePositionSupported("printonimagepositiony")) return dbidrule::SupportedWhen(this, false);
  dbidrule::RangeFromModel(this, "printonimagepositiony");
  return OS_STS_SUCCESS;
}
