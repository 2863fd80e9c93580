/*
 * Leaves support to PrintingPresent and access to the shared printer rules, refreshed when
 * PrinterFollowUp asks for it.
 */
#include "db/id/db_id_printerindexformat.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERINDEXFORMAT::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERINDEXFORMAT::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERINDEXFORMAT::FixDefault() {
  return dbrule::PrintingPresent(this);
}
