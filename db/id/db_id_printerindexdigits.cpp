/*
 * Supplies the counter's width and follows the shared printer access rules.
 */
#include "db/id/db_id_printerindexdigits.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERINDEXDIGITS::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXDIGITS::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXDIGITS::FixDefault() {
  return dbrule::PrintingPresent(this);
}

EOSSTS CPRINTERINDEXDIGITS::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  // The guard comes first and may end the test; then the range must accept the width before it is
  // tried as lCounterDigits among the print inputs.
  if (dbrule::PrintingGuardDecides(&result)) return result;
  result = CDbRange::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbrule::CheckPrintNumber(&dbrule::PrintInputs::lCounterDigits, a_iValue);
}
