#include "db/id/db_id_printerindexformat.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERINDEXFORMAT::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXFORMAT::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXFORMAT::FixDefault() {
  return dbidrule::PrintingPresent(this);
}
