/*
 * Replaces the change reaction only; access and default stay those of CDbEnum.
 */
#include "db/id/db_id_imageaddresstemplates_prev.h"

#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESSTEMPLATES_PREV::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}
