/*
 * Takes its access from the shared multifeed rule for the feeder, and applies that rule again when
 * the paper source changes.
 */
#include "db/id/db_id_ultrasonicsensitivity.h"

#include "db/id/rule/db_rule_multifeed.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::multifeed;

EOSSTS CULTRASONICSENSITIVITY::FixAccess() { return FeederAccess(this, true); }

EOSSTS CULTRASONICSENSITIVITY::FixCurrent() {
  if (Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}
