/*
 * Leaves the border switch's default entirely to the shared stamp rule.
 */
#include "db/id/db_id_stampborder.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPBORDER::FixDefault() {
  return dbrule::StampDefault(this);
}
