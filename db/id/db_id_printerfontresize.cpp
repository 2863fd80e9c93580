#include "db/id/db_id_printerfontresize.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_printer.h"

EOSSTS CPRINTERFONTRESIZE::FixAccess() {
  return dbidrule::PrinterAccess(this);
}

EOSSTS CPRINTERFONTRESIZE::FixCurrent() {
  if (dbidrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERFONTRESIZE::FixDefault() {
  bool printer = dbidrule::PrintingConfigured() || dbidrule::HasKey("printerhighres");
  if (!dbidrule::HasKey("printerfontresize_rangemax") || !printer) return dbidrule::SupportedWhen(this, false);
  dbidrule::RangeFromModelClamped(this, "printerfontresize");
  return OS_STS_SUCCESS;
}
