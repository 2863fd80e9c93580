/*
 * Follows the shared printer rules for access and support, and checks a new delimiter in stages.
 */
#include "db/id/db_id_printerdatedelimiter.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERDATEDELIMITER::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERDATEDELIMITER::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERDATEDELIMITER::FixDefault() {
  return dbrule::PrintingPresent(this);
}

EOSSTS CPRINTERDATEDELIMITER::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  // The guard may settle the result alone, and the later checks are then skipped.
  if (dbrule::PrintingGuardDecides(&result)) return result;
  result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  // Tests the new value in the separator's place among the print inputs.
  return dbrule::CheckPrintNumber(&dbrule::PrintInputs::lSeparator, a_iValue);
}
