/*
 * Leaves access, current value and default to the shared Ia functions, which receive this setting
 * as their argument.
 */
#include "db/id/db_id_indexingprintonpatch.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CINDEXINGPRINTONPATCH::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CINDEXINGPRINTONPATCH::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CINDEXINGPRINTONPATCH::FixDefault() {
  return dbrule::IaFixDefault(this);
}
