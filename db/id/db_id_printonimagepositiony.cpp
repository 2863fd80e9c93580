/*
 * Gates the y position the way its x counterpart is gated: range from the model once, then access
 * according to digital printing.
 */
#include "db/id/db_id_printonimagepositiony.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTONIMAGEPOSITIONY::FixAccess() {
  if (!dbrule::PrintOnImagePositionSupported("printonimagepositiony")) return dbrule::SupportedWhen(this, false);
  SetAccess(dbrule::Db()->IsDigitalPrintingEnabled() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONY::FixCurrent() {
  if (dbrule::Changed(DB_ID_INDEXINGFORMAT) || dbrule::PrinterAccessTrigger()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONY::FixDefault() {
  // A model without this position gets no range; the early return leaves the setting unsupported.
  if (!dbrule::PrintOnImagePositionSupported("printonimagepositiony")) return dbrule::SupportedWhen(this, false);
  dbrule::RangeFromModel(this, "printonimagepositiony");
  return OS_STS_SUCCESS;
}
