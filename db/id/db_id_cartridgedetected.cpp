/*
 * Ties the setting's support to the model's "cartridgedetect" key when defaults are built.
 */
#include "db/id/db_id_cartridgedetected.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CCARTRIDGEDETECTED::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("cartridgedetect"));
}
