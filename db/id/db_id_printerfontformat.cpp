#include "db/id/db_id_printerfontformat.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERFONTFORMAT::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERFONTFORMAT::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERFONTFORMAT::FixDefault() {
  return dbidrule::SupportedWhen(this, dbidrule::PrintingConfigured() || dbidrule::HasKey("printerhighres"));
}
