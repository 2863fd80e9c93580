/*
 * Supports the setting only when image-address data and configured printing are both present.
 */
#include "db/id/db_id_printerimageaddressformat.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERIMAGEADDRESSFORMAT::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::Db()->GetDbIa() && dbrule::PrintingConfigured());
}
