/*
 * Takes the text switch's default from the shared stamp rule.
 */
#include "db/id/db_id_stamptext.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPTEXT::FixDefault() {
  return dbrule::StampDefault(this);
}
