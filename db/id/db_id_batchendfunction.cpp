/*
 * Routes all three passes to the image-address rules and keeps no state of its own.
 */
#include "db/id/db_id_batchendfunction.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CBATCHENDFUNCTION::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CBATCHENDFUNCTION::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CBATCHENDFUNCTION::FixDefault() {
  return dbrule::IaFixDefault(this);
}
