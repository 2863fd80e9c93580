#include "db/id/db_id_printerwritesequencemessage3.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::FixDefault() {
  return dbidrule::PrintingPresent(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::MessageValidate(this, a_iWindow, a_szValue, 2);
}
