/*
 * Takes the opacity default from the shared stamp rule.
 */
#include "db/id/db_id_stampopacity.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPOPACITY::FixDefault() {
  return dbrule::StampDefault(this);
}
