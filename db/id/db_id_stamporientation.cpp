/*
 * Takes the orientation default from the shared stamp rule.
 */
#include "db/id/db_id_stamporientation.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPORIENTATION::FixDefault() {
  return dbrule::StampDefault(this);
}
