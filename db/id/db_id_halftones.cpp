/*
 * Removes the quality-checked mode unless the configuration holds both the mode and its support
 * action; one of them alone is not enough. The base default then runs on the shortened list.
 */
#include "db/id/db_id_halftones.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CHALFTONES::FixDefault() {
  CDatabase* db = Db();
  bool asked = db->ConfigEnumExists("app_binarizationmode", "lumacutwithqualitycheck", DB_CONFIG_TARGET_SCANNER) &&
               db->ConfigEnumExists("app_binarizationmode_action", "support", DB_CONFIG_TARGET_SCANNER);
  if (!asked) {
    DeleteDefaultItem(DB_ID_HALFTONES_ENUM_LUMACUTWITHQUALITYCHECK);
    FixDefaultReset();
  }
  return CDbEnum::FixDefault();
}
