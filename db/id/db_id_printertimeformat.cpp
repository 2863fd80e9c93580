/*
 * Loads the time formats from the scanner's configuration, leaving the setting unsupported when
 * there is no first entry, and follows the shared printer access rules.
 */
#include "db/id/db_id_printertimeformat.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERTIMEFORMAT::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERTIMEFORMAT::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERTIMEFORMAT::FixDefault() {
  if (!dbrule::Db()->ConfigEnumGetFirst("printertimeformat", DB_CONFIG_TARGET_SCANNER))
    return dbrule::SupportedWhen(this, false);
  dbrule::Db()->BuildOrderedListFromDbConfig(this, 1, 10, "printertimeformat", DB_CONFIG_TARGET_SCANNER);
  return CDbEnum::FixDefault();
}

EOSSTS CPRINTERTIMEFORMAT::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  // The guard may decide alone; otherwise the value must be in the list before it is tried as
  // lTimeFormat among the print inputs.
  if (dbrule::PrintingGuardDecides(&result)) return result;
  result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbrule::CheckPrintNumber(&dbrule::PrintInputs::lTimeFormat, a_iValue);
}
