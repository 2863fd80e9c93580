#include "db/id/db_id_printerwritesequencemessage4.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::FixDefault() {
  return dbidrule::PrintingPresent(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::MessageValidate(this, a_iWindow, a_szValue, 3);
}
