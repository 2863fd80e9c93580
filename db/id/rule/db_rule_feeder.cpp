/*
 * Fills an enum's default list from a model's configuration list and withdraws the setting when
 * that yields nothing.
 */
#include "db/id/rule/db_rule_feeder.h"

#include "db/id/rule/db_rule.h"

namespace dbrule::feeder {

bool BuildFromModel(CDbEnum* a_pdbenum, int a_iFirst, int a_iLast, const char* a_szKey) {
  CDatabase* database = dbrule::Db();
  if (database && dbrule::ConfigEnumGetFirstExists(a_szKey)) {
    database->BuildOrderedListFromDbConfig(a_pdbenum, a_iFirst, a_iLast, a_szKey, DB_CONFIG_TARGET_SCANNER);
    // A list that exists can still match none of the values, so the item count decides.
    if (a_pdbenum->GetDefaultItemCount() > 0) return true;
  }
  a_pdbenum->SetAccess(DB_ACCESS_UNDEFINED);
  return false;
}

}  // namespace dbrule::feeder
