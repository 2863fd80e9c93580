#include "db/id/db_id_printerdatedelimiter.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERDATEDELIMITER::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERDATEDELIMITER::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERDATEDELIMITER::FixDefault() {
  return dbidrule::PrintingPresent(this);
}

EOSSTS CPRINTERDATEDELIMITER::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  if (dbidrule::PrintingGuardDecides(&result)) return result;
  result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbidrule::CheckPrintNumber(&dbidrule::PrintInputs::lSeparator, a_iValue);
}
