/*
 * Offers the model's choices for resetting the counter and gives way when the increment setting
 * takes the same patch.
 */
#include "db/id/db_id_printerindexreset.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERINDEXRESET::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXRESET::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) return FixAccess();
  if (!dbrule::Changed(DB_ID_PRINTERINDEXINCREMENT)) return OS_STS_SUCCESS;
  // With this setting at 3, an increment just changed to 3 moves this one to NEVER; if both are 1,
  // the range test fails and the value stays.
  int other = dbrule::Current(DB_ID_PRINTERINDEXINCREMENT);
  // The patch values 2 to 6 are shared; the one changed last keeps its patch.
  if (other >= 2 && other <= 6 && other == GetCurrentLong()) SetCurrentLong(DB_ID_PRINTERINDEXRESET_ENUM_NEVER);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXRESET::FixDefault() {
  if (!dbrule::Db()->ConfigEnumGetFirst("printerindexreset", DB_CONFIG_TARGET_SCANNER)) return dbrule::SupportedWhen(this, false);
  dbrule::Db()->BuildOrderedListFromDbConfig(this, 1, 7, "printerindexreset", DB_CONFIG_TARGET_SCANNER);
  return CDbEnum::FixDefault();
}
