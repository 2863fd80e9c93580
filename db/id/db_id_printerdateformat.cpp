#include "db/id/db_id_printerdateformat.h"

#include <vector>

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"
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
  CDatabase* db = dbidrule::Db();
  std::vector<int> drop;
  int count = db->EnumGetDefaultItemCount(a_pPrinterDateFormats);
  for (int i = 0; i < count; i++) {
    int format = db->EnumGetDefaultItem(a_pPrinterDateFormats, i);
    if (!IsLegacy(format)) drop.push_back(format);
  }
  for (int format : drop) db->EnumDeleteDefaultItem(a_pPrinterDateFormats, format);
  db->FixDefaultReset(a_pPrinterDateFormats);
  return 0;
}

EOSSTS CPRINTERDATEFORMAT::FixAccess() { return dbidrule::PrinterAccess(this); }

EOSSTS CPRINTERDATEFORMAT::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERDATEFORMAT::FixDefault() {
  if (!dbidrule::PrintingConfigured()) return dbidrule::SupportedWhen(this, false);
  const char key[] = "printerdateformat";
  if (dbidrule::Db()->ConfigEnumGetFirst(key, DB_CONFIG_TARGET_SCANNER))
    dbidrule::Db()->BuildOrderedListFromDbConfig(this, 1, 10, key, DB_CONFIG_TARGET_SCANNER);
  else
    BuildLegacyList(this);
  return CDbEnum::FixDefault();
}

EOSSTS CPRINTERDATEFORMAT::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = OS_STS_SUCCESS;
  if (dbidrule::PrintingGuardDecides(&result)) return result;
  result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS) return result;
  return dbidrule::CheckPrintNumber(&dbidrule::PrintInputs::lDateFormat, a_iValue);
}
