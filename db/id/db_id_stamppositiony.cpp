/*
 * Gets its default from the shared position rule, under key "stamppositiony".
 */
#include "db/id/db_id_stamppositiony.h"

#include "db/id/rule/db_rule_stamp.h"

EOSSTS CSTAMPPOSITIONY::FixDefault() {
  return dbrule::StampPositionDefault(this, "stamppositiony");
}
