/*
 * Manages message 4 of the print string with the shared printer rules for access and support.
 */
#include "db/id/db_id_printerwritesequencemessage4.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::FixCurrent() {
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::FixDefault() {
  return dbrule::PrintingPresent(this);
}

EOSSTS CPRINTERWRITESEQUENCEMESSAGE4::Validate(int a_iWindow, const char* a_szValue) {
  // Messages are indexed from 0, so message 4 passes 3; a wrong index would test the text as
  // another message.
  return dbrule::MessageValidate(this, a_iWindow, a_szValue, 3);
}
