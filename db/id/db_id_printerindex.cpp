/*
 * Rechecks the counter value whenever something that affects its width limit or the printing state
 * changes.
 */
#include "db/id/db_id_printerindex.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERINDEX::FixCurrent() {
  static const EDBID kTriggers[] = {DB_ID_INDEXINGFORMAT, DB_ID_PRINTERENABLED, DB_ID_PRINTERINDEXDIGITS,
                                     DB_ID_PRINTONIMAGEFRONT, DB_ID_PRINTONIMAGEREAR};
  for (EDBID trigger : kTriggers)
    if (dbrule::Changed(trigger)) {
      // The current value goes through the same test as a new one. One check covers however many
      // triggers changed, hence the break.
      if (Validate(GetWindow(), GetCurrentLong()) != OS_STS_SUCCESS) SetCurrentLong(0);
      break;
    }
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEX::Validate(int a_iWindow, int a_iValue) {
  return dbrule::CounterLengthTest(this, a_iWindow, a_iValue, "Length of printer index exceed the maximum number of digits");
}
