#include "db/id/db_id_printerindexdigits.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERINDEXDIGITS::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXDIGITS::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXDIGITS::FixDefault() {
  return dbidrule::PrintingPresent(this);
}

EOSSTS CPRINTERINDEXDIGITS::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  if (dbidrule::PrintingGuardDecides(&result)) return result;
  result = CDbRange::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbidrule::CheckPrintNumber(&dbidrule::PrintInputs::lCounterDigits, a_iValue);
}
