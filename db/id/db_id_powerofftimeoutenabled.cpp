/*
 * Offers the switch only to a model that has both its key and the time-out.
 */
#include "db/id/db_id_powerofftimeoutenabled.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CPOWEROFFTIMEOUTENABLED::FixAccess() {
  // Keeps FixDefault's verdict: a switch already undefined is not reopened.
  if (GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  SetAccess(Db()->IsIdSupported(DB_ID_POWEROFFTIMEOUT) ? DB_ACCESS_READWRITE : DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

EOSSTS CPOWEROFFTIMEOUTENABLED::FixDefault() {
  if (!HasKey("powerofftimeoutenabled")) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
