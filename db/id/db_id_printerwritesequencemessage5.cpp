#include "db/id/db_id_printerwritesequencemessage5.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERWRITESEQUENCEMESSAGE5::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE5::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE5::FixDefault() {
  return dbidrule::PrintingPresent(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE5::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::MessageValidate(this, a_iWindow, a_szValue, 4);
}
