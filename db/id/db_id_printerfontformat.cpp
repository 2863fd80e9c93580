/*
 * Follows the shared printer access rules and is supported when either printing is configured or
 * the model has the "printerhighres" key.
 */
#include "db/id/db_id_printerfontformat.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERFONTFORMAT::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERFONTFORMAT::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERFONTFORMAT::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::PrintingConfigured() || dbrule::HasKey("printerhighres"));
}
