/*
 * Manages message 3 of the print string with the shared printer rules for access and support.
 */
#include "db/id/db_id_printerwritesequencemessage3.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::FixDefault() {
  return dbrule::PrintingPresent(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE3::Validate(int a_iWindow, const char* a_szValue) {
  // Messages are indexed from 0, so message 3 passes 2; a wrong index would test the text as
  // another message.
  return dbrule::MessageValidate(this, a_iWindow, a_szValue, 2);
}
