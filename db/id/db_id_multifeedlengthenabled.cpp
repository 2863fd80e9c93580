/*
 * Applies the shared feeder rule with no further condition, and again when the paper source
 * changes.
 */
#include "db/id/db_id_multifeedlengthenabled.h"

#include "db/id/rule/db_rule_multifeed.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::multifeed;

EOSSTS CMULTIFEEDLENGTHENABLED::FixAccess() { return FeederAccess(this, true); }

EOSSTS CMULTIFEEDLENGTHENABLED::FixCurrent() {
  if (Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}
