#include "db/id/db_id_printertimeformat.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERTIMEFORMAT::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERTIMEFORMAT::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERTIMEFORMAT::FixDefault() {
  if (!dbidrule::Db()->ConfigEnumGetFirst("printertimeformat", DB_CONFIG_TARGET_SCANNER))
    return dbidrule::SupportedWhen(this, false);
  dbidrule::Db()->BuildOrderedListFromDbConfig(this, 1, 10, "printertimeformat", DB_CONFIG_TARGET_SCANNER);
  return CDbEnum::FixDefault();
}

EOSSTS CPRINTERTIMEFORMAT::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  if (dbidrule::PrintingGuardDecides(&result)) return result;
  result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbidrule::CheckPrintNumber(&dbidrule::PrintInputs::lTimeFormat, a_iValue);
}
