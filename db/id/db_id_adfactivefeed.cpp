/*
 * Takes the setting's defaults from the model through the shared feeder rule.
 */
#include "db/id/db_id_adfactivefeed.h"

#include "db/id/rule/db_rule_feeder.h"

EOSSTS CADFACTIVEFEED::FixDefault() {
  dbrule::feeder::BuildFromModel(this, 1, 4, "adfactivefeed");
  return OS_STS_SUCCESS;
}
