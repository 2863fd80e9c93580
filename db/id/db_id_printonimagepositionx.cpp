/*
 * Loads the model's range for this position in the default pass, and afterwards changes only
 * access, which follows whether digital printing is enabled.
 */
#include "db/id/db_id_printonimagepositionx.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTONIMAGEPOSITIONX::FixAccess() {
  if (!dbrule::PrintOnImagePositionSupported("printonimagepositionx")) return dbrule::SupportedWhen(this, false);
  SetAccess(dbrule::Db()->IsDigitalPrintingEnabled() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONX::FixCurrent() {
  // Only access is decided again here; neither the range nor the current value is set by this
  // method.
  if (dbrule::Changed(DB_ID_INDEXINGFORMAT) || dbrule::PrinterAccessTrigger()) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTONIMAGEPOSITIONX::FixDefault() {
  if (!dbrule::PrintOnImagePositionSupported("printonimagepositionx")) return dbrule::SupportedWhen(this, false);
  dbrule::RangeFromModel(this, "printonimagepositionx");
  return OS_STS_SUCCESS;
}
