/*
 * Fills the font list from the scanner's configuration and follows the shared printer access
 * rules; with no font listed, the setting becomes undefined.
 */
#include "db/id/db_id_printerfont.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERFONT::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERFONT::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERFONT::FixDefault() {
  dbrule::Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  if (GetDefaultItemCount() <= 0) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
