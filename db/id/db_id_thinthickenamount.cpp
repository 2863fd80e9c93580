/*
 * Takes the range of the amount from the scanner's configuration, and withdraws the setting unless
 * both ends of that range are configured.
 */
#include "db/id/db_id_thinthickenamount.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CTHINTHICKENAMOUNT::FixDefault() {
  CDatabase* db = Db();
  if (!db->ConfigExists("thinthickenamount_rangemax", DB_CONFIG_TARGET_SCANNER) ||
      !db->ConfigExists("thinthickenamount_rangemin", DB_CONFIG_TARGET_SCANNER)) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  dbrule::RangeFromModelClamped(this, "thinthickenamount");
  return OS_STS_SUCCESS;
}
