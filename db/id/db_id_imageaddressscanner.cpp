/*
 * Leaves access, changes and defaults to the image-address rules; with no Validate override, the
 * inherited check applies.
 */
#include "db/id/db_id_imageaddressscanner.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESSSCANNER::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESSSCANNER::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESSSCANNER::FixDefault() {
  return dbrule::IaFixDefault(this);
}
