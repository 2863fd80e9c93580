/*
 * Takes its default from the rule shared with the other dual-stacking settings.
 */
#include "db/id/db_id_dualstackingenabled.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_dualstacking.h"

EOSSTS CDUALSTACKINGENABLED::FixDefault() {
  return dbrule::DualStackingDefault(this);
}
