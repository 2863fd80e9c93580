/*
 * Makes the print test available on models with the "printer" key, and recomputes its access only
 * when the paper source changes, since nothing else affects it.
 */
#include "db/id/db_id_printertest.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERTEST::FixAccess() {
  bool flatbed = dbrule::Current(DB_ID_PAPERSOURCE) == DB_ID_PAPERSOURCE_ENUM_FLATBED;
  SetAccess(flatbed ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERTEST::FixCurrent() {
  if (dbrule::Changed(DB_ID_PAPERSOURCE)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERTEST::FixDefault() {
  return dbrule::SupportedWhen(this, dbrule::HasKey("printer"));
}
