/*
 * Ties the multifeed response to the feeder and to active detection, and takes its choices from
 * the scanner's configuration.
 */
#include "db/id/db_id_multifeedresponse.h"

#include "db/id/rule/db_rule_multifeed.h"
#include "db/id/rule/db_rule.h"

using namespace dbrule;
using namespace dbrule::multifeed;

EOSSTS CMULTIFEEDRESPONSE::FixAccess() { return FeederAccess(this, IsDetecting()); }

EOSSTS CMULTIFEEDRESPONSE::FixCurrent() {
  if (DetectionChanged()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CMULTIFEEDRESPONSE::FixDefault() {
  Db()->FixDefaultEnumFromDbConfig(this, DB_CONFIG_TARGET_SCANNER, nullptr);
  // A single response leaves nothing to choose.
  if (GetDefaultItemCount() <= 1) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
