/*
 * Ties the imprinter switch to the paper source, the print test and the indexing format.
 */
#include "db/id/db_id_printerenabled.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERENABLED::FixAccess() {
  bool blocked = dbrule::Current(DB_ID_PAPERSOURCE) == DB_ID_PAPERSOURCE_ENUM_FLATBED ||
                 dbrule::Current(DB_ID_PRINTERTEST) == DB_ID_PRINTERTEST_ENUM_TRUE;
  SetAccess(blocked ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERENABLED::FixCurrent() {
  // A changed paper source or print test only refreshes access and ends the pass; the indexing
  // format is consulted in the remaining cases.
  if (dbrule::Changed(DB_ID_PAPERSOURCE) || dbrule::Changed(DB_ID_PRINTERTEST)) return FixAccess();
  return dbrule::SwitchWithIndexingFormat(this);
}

EOSSTS CPRINTERENABLED::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("printer"));
}
