/*
 * Keeps the reset value inside the model's range and the counter's width, rechecking it when
 * printer access or the width changes.
 */
#include "db/id/db_id_printerindexresetvalue.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERINDEXRESETVALUE::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXRESETVALUE::FixCurrent() {
  // A changed indexing format ends the pass here, so the width test below does not run for it.
  if (dbrule::Changed(DB_ID_INDEXINGFORMAT)) {
    dbrule::PrinterFollowUp(this);
    return OS_STS_SUCCESS;
  }
  if (!dbrule::PrinterAccessTrigger() && !dbrule::Changed(DB_ID_PRINTERINDEXDIGITS)) return OS_STS_SUCCESS;
  // Access is refreshed before the value is tested, so the test sees the setting in its new state.
  FixAccess();
  // A value the setting may not take now is kept; one too wide is not.
  EOSSTS result = Validate(GetWindow(), GetCurrentLong());
  if (result != OS_STS_SUCCESS && result != (EOSSTS)DB_STS_NOTAVAILABLE) SetCurrentLong(0);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXRESETVALUE::FixDefault() {
  // Both ends of the range must be given; one alone leaves the setting unsupported.
  if (!dbrule::HasKey("printerindexresetvalue_rangemin") || !dbrule::HasKey("printerindexresetvalue_rangemax"))
    return dbrule::SupportedWhen(this, false);
  dbrule::RangeFromModelClamped(this, "printerindexresetvalue");
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXRESETVALUE::Validate(int a_iWindow, int a_iValue) {
  return dbrule::CounterLengthTest(this, a_iWindow, a_iValue,
                                     "Length of printer index reset value exceeds the maximum number of digits");
}
