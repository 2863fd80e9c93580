/*
 * Takes the modes from the scanner configuration first, since both the count and the fallback to
 * normal depend on the filled list.
 */
#include "db/id/db_id_feedermode.h"

#include "db/id/rule/db_rule.h"

EOSSTS CFEEDERMODE::FixDefault() {
  CDatabase* database = dbrule::Db();
  if (database) database->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  if (GetDefaultItemCount() < 2)
    SetAccess(DB_ACCESS_UNDEFINED);
  else if (!HasDefaultItem(GetDefaultLong()))
    SetDefaultLong(DB_ID_FEEDERMODE_ENUM_NORMAL);
  return OS_STS_SUCCESS;
}
