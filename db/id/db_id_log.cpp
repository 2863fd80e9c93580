/*
 * Makes the default log types the current list and leaves the setting read-only when there are
 * fewer than two.
 */
#include "db/id/db_id_log.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CLOG::FixAccess() {
  SetAccess(GetCurrentItemCount() < 2 ? DB_ACCESS_READONLY : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CLOG::FixDefault() {
  DeleteAllCurrentItems();
  int count = GetDefaultItemCount();
  for (int i = 0; i < count; i++) AddCurrentItem(GetDefaultItem(i));
  SetDefaultLong(DB_ID_LOG_ENUM_EOL);
  SetCurrentLong(DB_ID_LOG_ENUM_EOL);
  // Access comes last because it counts the items just copied.
  return FixAccess();
}
