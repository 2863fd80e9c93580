/*
 * Offers the model's choices for advancing the counter and gives way when the reset setting takes
 * the same patch.
 */
#include "db/id/db_id_printerindexincrement.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERINDEXINCREMENT::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXINCREMENT::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) return FixAccess();
  if (!dbrule::Changed(DB_ID_PRINTERINDEXRESET)) return OS_STS_SUCCESS;
  // With this setting at 4, a reset just changed to 4 moves this one to EVERYSHEET; if both are 7,
  // neither the range test nor the value changes.
  int other = dbrule::Current(DB_ID_PRINTERINDEXRESET);
  // The patch values 2 to 6 are shared; the one changed last keeps its patch.
  if (other >= 2 && other <= 6 && other == GetCurrentLong()) SetCurrentLong(DB_ID_PRINTERINDEXINCREMENT_ENUM_EVERYSHEET);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXINCREMENT::FixDefault() {
  if (!dbrule::Db()->ConfigEnumGetFirst("printerindexincrement", DB_CONFIG_TARGET_SCANNER)) return dbrule::SupportedWhen(this, false);
  dbrule::Db()->BuildOrderedListFromDbConfig(this, 1, 7, "printerindexincrement", DB_CONFIG_TARGET_SCANNER);
  return CDbEnum::FixDefault();
}
