/*
 * Applies the shared feeder rule while some multifeed detection is on, and again whenever that
 * detection changes.
 */
#include "db/id/db_id_multifeedsoundenabled.h"

#include "db/id/rule/db_rule_multifeed.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::multifeed;

EOSSTS CMULTIFEEDSOUNDENABLED::FixAccess() { return FeederAccess(this, IsDetecting()); }

EOSSTS CMULTIFEEDSOUNDENABLED::FixCurrent() {
  if (DetectionChanged()) FixAccess();
  return OS_STS_SUCCESS;
}
