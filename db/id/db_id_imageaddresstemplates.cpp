/*
 * Leaves access, changes and defaults to the image-address rules, while output to the device stays
 * that of CDbEnum.
 */
#include "db/id/db_id_imageaddresstemplates.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESSTEMPLATES::FixAccess() {
  return dbrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESSTEMPLATES::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESSTEMPLATES::FixDefault() {
  return dbrule::IaFixDefault(this);
}
