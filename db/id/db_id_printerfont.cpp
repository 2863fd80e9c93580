#include "db/id/db_id_printerfont.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERFONT::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERFONT::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERFONT::FixDefault() {
  dbidrule::Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  if (GetDefaultItemCount() <= 0) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
