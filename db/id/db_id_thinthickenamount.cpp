#include "db/id/db_id_thinthickenamount.h"

#include "db/id/db_id_rulehelp.h"

using namespace dbrule;

EOSSTS CTHINTHICKENAMOUNT::FixDefault() {
  CDatabase* db = Db();
  if (!db->ConfigExists("thinthickenamount_rangemax", DB_CONFIG_TARGET_SCANNER) ||
      !db->ConfigExists("thinthickenamount_rangemin", DB_CONFIG_TARGET_SCANNER)) {
    SetAccess(DB_ACCESS_UNDEFINED);
    return OS_STS_SUCCESS;
  }
  int min = (int)db->ConfigRangeGetMin("thinthickenamount", DB_CONFIG_TARGET_SCANNER);
  int max = (int)db->ConfigRangeGetMax("thinthickenamount", DB_CONFIG_TARGET_SCANNER);
  SetDefault(Clamp(GetDefaultLong(), min, max), min, max, GetDefaultStep());
  FixDefaultReset();
  return OS_STS_SUCCESS;
}
