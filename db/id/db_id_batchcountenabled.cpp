/*
 * Delegates access, changes and defaults to the image-address rules, which receive the datum to
 * work on.
 */
#include "db/id/db_id_batchcountenabled.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CBATCHCOUNTENABLED::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CBATCHCOUNTENABLED::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CBATCHCOUNTENABLED::FixDefault() {
  return dbrule::IaFixDefault(this);
}
