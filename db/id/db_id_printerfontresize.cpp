/*
 * Gives the font size its range and the shared printer access.
 */
#include "db/id/db_id_printerfontresize.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERFONTRESIZE::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERFONTRESIZE::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERFONTRESIZE::FixDefault() {
  bool printer = dbrule::PrintingConfigured() || dbrule::HasKey("printerhighres");
  // Both conditions are needed: a model with a maximum but no printer, or a printer but no
  // maximum, leaves the setting unsupported.
  if (!dbrule::HasKey("printerfontresize_rangemax") || !printer) return dbrule::SupportedWhen(this, false);
  dbrule::RangeFromModelClamped(this, "printerfontresize");
  return OS_STS_SUCCESS;
}
