#include "db/id/db_id_paperdestination.h"

#include "db/id/rule/db_rule_feeder.h"
#include "db/id/rule/db_rule.h"

EOSSTS CPAPERDESTINATION::FixDefault() {
  CDbDatum::FixDefault();
  if (GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  // The builder has copied the list and kept the current value where the
  // model still offers it, else taken the first: resetting to the default
  // again could leave a value the model does not offer.
  if (!dbrule::feeder::BuildFromModel(this, 1, 4, "paperdestination")) return OS_STS_SUCCESS;
  return CDbEnum::FixDefault();
}

EOSSTS CPAPERDESTINATION::FixAccess() {
  if (!dbrule::ConfigEnumGetFirstExists("paperdestination")) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}
