/*
 * Ties support for the setting to the model's "printer" key.
 */
#include "db/id/db_id_printer.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTER::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("printer"));
}
