/*
 * Passes the datum itself to the image-address rules and returns their status unchanged.
 */
#include "db/id/db_id_batchcount.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CBATCHCOUNT::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CBATCHCOUNT::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CBATCHCOUNT::FixDefault() {
  return dbrule::IaFixDefault(this);
}
