/*
 * Takes the first-page-only default from the shared stamp rule.
 */
#include "db/id/db_id_stampfirstpageonly.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPFIRSTPAGEONLY::FixDefault() {
  return dbrule::StampDefault(this);
}
