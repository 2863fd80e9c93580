/*
 * Sets the print position's range from the model and the physical height adjustment, and its
 * access from the imprinter, paper source and print test.
 */
#include "db/id/db_id_printerposition.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERPOSITION::FixAccess() {
  bool printing = dbrule::Current(DB_ID_PRINTERENABLED) != DB_ID_PRINTERENABLED_ENUM_FALSE &&
                  dbrule::Current(DB_ID_PAPERSOURCE) != DB_ID_PAPERSOURCE_ENUM_FLATBED;
  bool testing = dbrule::Current(DB_ID_PRINTERTEST) == DB_ID_PRINTERTEST_ENUM_TRUE;
  // A running print test is enough by itself, even with the imprinter switched off.
  SetAccess(printing || testing ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERPOSITION::FixCurrent() {
  if (dbrule::Changed(DB_ID_INDEXINGFORMAT) || dbrule::PrinterAccessTrigger()) return FixAccess();
  if (dbrule::Changed(DB_ID_PHYSICALHEIGHTADJUST)) dbrule::Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  // A position that was itself modified gets a second pass with the flag set to true.
  if (WasModified()) dbrule::Db()->FixRangeFromPhysicalHeightAdjust(this, true);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERPOSITION::FixDefault() {
  if (!dbrule::HasKey("printer")) return dbrule::SupportedWhen(this, false);
  dbrule::RangeFromModel(this, "printerposition");
  // The height adjustment works on the range just loaded, so it has to come second.
  dbrule::Db()->FixRangeFromPhysicalHeightAdjust(this, false);
  return OS_STS_SUCCESS;
}
