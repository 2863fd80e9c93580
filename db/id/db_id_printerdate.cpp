/*
 * Leaves access and support to the shared printer rules and checks the date text itself.
 */
#include "db/id/db_id_printerdate.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_printer.h"
#include "db/id/rule/db_rule_printerclock.h"
#include "os/os_cosstring.h"

EOSSTS CPRINTERDATE::FixAccess() {
  return dbrule::PrinterAccess(this);
}

EOSSTS CPRINTERDATE::FixCurrent() {
  // Access is worked out again only when the printer rules report a change that matters here.
  if (dbrule::PrinterFollowUp(this)) FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CPRINTERDATE::FixDefault() {
  return dbrule::PrintingPresent(this);
}

EOSSTS CPRINTERDATE::Validate(int a_iWindow, const char* a_szValue) {
  // A profile brings its own values; the empty text means the clock's own.
  if (dbrule::Db()->TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  // The base check comes first, so an empty text must pass it too before it is accepted.
  EOSSTS result = CDbString::Validate(a_iWindow, a_szValue);
  if (result != OS_STS_SUCCESS) return result;
  if (COsString::SUtf8Len(a_szValue) == 0) return OS_STS_SUCCESS;
  return dbrule::IsPrinterDate(a_szValue) ? OS_STS_SUCCESS : (EOSSTS)DB_STS_BADVALUE;
}
