/*
 * Builds the default list of printed-date formats, decides when the setting is usable and tests a
 * new choice against the print strings. FixDefault takes the model's own list when its first entry
 * exists and otherwise has BuildLegacyList trim the list already held. FixCurrent recomputes
 * access only when PrinterFollowUp asks for it.
 */
#include "db/id/db_id_printerdateformat.h"

#include <vector>

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"
#include "os/os_coslog.h"

namespace {

bool IsLegacy(int a_iFormat) {
  switch (a_iFormat) {
    case DB_ID_PRINTERDATEFORMAT_ENUM_MMDDYYYY:
    case DB_ID_PRINTERDATEFORMAT_ENUM_DDMMYYYY:
    case DB_ID_PRINTERDATEFORMAT_ENUM_YYYYMMDD:
    case DB_ID_PRINTERDATEFORMAT_ENUM_DDD:
    case DB_ID_PRINTERDATEFORMAT_ENUM_YYYYDDD: return true;
    default: return false;
  }
}

}  // namespace

int BuildLegacyList(CPRINTERDATEFORMAT* a_pPrinterDateFormats) {
  if (!a_pPrinterDateFormats) {
    OSLOG(OS_LOG_PROGRAM, "a_pPrinterDateFormats is NULL");
    return 1;
  }
  CDatabase* db = dbrule::Db();
  std::vector<int> drop;
  // The formats to drop are gathered first and deleted afterwards, because deleting inside an
  // indexed walk would shift the items still to be read.
  int count = db->EnumGetDefaultItemCount(a_pPrinterDateFormats);
  for (int i = 0; i < count; i++) {
    int format = db->EnumGetDefaultItem(a_pPrinterDateFormats, i);
    if (!IsLegacy(format)) drop.push_back(format);
  }
  for (int format : drop) db->EnumDeleteDefaultItem(a_pPrinterDateFormats, format);
  db->FixDefaultReset(a_pPrinterDateFormats);
  return 0;
}

EOSSTS CPRINTERDATEFORMAT::FixAccess() { return dbrule::PrinterAccess(this); }

EOSSTS CPRINTERDATEFORMAT::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERDATEFORMAT::FixDefault() {
  if (!dbrule::PrintingConfigured()) return dbrule::SupportedWhen(this, false);
  const char key[] = "printerdateformat";
  if (dbrule::Db()->ConfigEnumGetFirst(key, DB_CONFIG_TARGET_SCANNER))
    dbrule::Db()->BuildOrderedListFromDbConfig(this, 1, 10, key, DB_CONFIG_TARGET_SCANNER);
  else
    BuildLegacyList(this);
  return CDbEnum::FixDefault();
}

EOSSTS CPRINTERDATEFORMAT::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  // The guard may settle the answer alone; otherwise the base list check must pass before the
  // value is tried as lDateFormat among the print inputs.
  if (dbrule::PrintingGuardDecides(&result)) return result;
  result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbrule::CheckPrintNumber(&dbrule::PrintInputs::lDateFormat, a_iValue);
}
