/*
 * Leaves the defaults to the shared feeder rule, under its own key.
 */
#include "db/id/db_id_adfseparation.h"

#include "db/id/rule/db_rule_feeder.h"

EOSSTS CADFSEPARATION::FixDefault() {
  dbrule::feeder::BuildFromModel(this, 1, 3, "adfseparation");
  return OS_STS_SUCCESS;
}
