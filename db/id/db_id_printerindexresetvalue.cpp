#include "db/id/db_id_printerindexresetvalue.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERINDEXRESETVALUE::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXRESETVALUE::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_INDEXINGFORMAT)) {
    dbidrule::PrinterFollowUp(this);
    return OS_STS_SUCCESS;
  }
  if (!dbidrule::PrinterAccessTrigger() && !dbidrule::ChangedId(DB_ID_PRINTERINDEXDIGITS)) return OS_STS_SUCCESS;
  FixAccess();
  // A value the setting may not take now is kept; one too wide is not.
  EOSSTS result = Validate(GetWindow(), GetCurrentLong());
  if (result != OS_STS_SUCCESS && result != (EOSSTS)DB_STS_NOTAVAILABLE) SetCurrentLong(0);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXRESETVALUE::FixDefault() {
  if (!dbidrule::HasKey("printerindexresetvalue_rangemin") || !dbidrule::HasKey("printerindexresetvalue_rangemax"))
    return dbidrule::SupportedWhen(this, false);
  dbidrule::RangeFromModelClamped(this, "printerindexresetvalue");
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXRESETVALUE::Validate(int a_iWindow, int a_iValue) {
  return dbidrule::CounterLengthTest(this, a_iWindow, a_iValue,
                                     "Length of printer index reset value exceeds the maximum number of digits");
}
