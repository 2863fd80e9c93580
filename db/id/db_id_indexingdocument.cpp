/*
 * Passes each of its three rules to the shared Ia functions, with itself as the argument.
 */
#include "db/id/db_id_indexingdocument.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CINDEXINGDOCUMENT::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CINDEXINGDOCUMENT::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CINDEXINGDOCUMENT::FixDefault() {
  return dbrule::IaFixDefault(this);
}
