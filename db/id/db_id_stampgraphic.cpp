/*
 * Takes the graphic switch's default from the shared stamp rule.
 */
#include "db/id/db_id_stampgraphic.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPGRAPHIC::FixDefault() {
  return dbrule::StampDefault(this);
}
