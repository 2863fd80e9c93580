/*
 * Gets its default from the shared position rule, under key "stamppositionx".
 */
#include "db/id/db_id_stamppositionx.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPPOSITIONX::FixDefault() {
  return dbrule::StampPositionDefault(this, "stamppositionx");
}
