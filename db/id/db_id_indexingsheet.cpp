/*
 * Holds no rule of its own: all three methods hand this setting to the Ia functions.
 */
#include "db/id/db_id_indexingsheet.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CINDEXINGSHEET::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CINDEXINGSHEET::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CINDEXINGSHEET::FixDefault() {
  return dbrule::IaFixDefault(this);
}
