/*
 * Decides by caller, not by content: the check that is told the caller accepts the GUI, and the
 * one without it refuses everything.
 */
#include "db/id/db_id_serialnumber.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

EOSSTS CSERIALNUMBER::ValidateFrom(int a_iWindow, const char* a_szValue, EDBCALLER a_edbcaller) {
  (void)a_iWindow;
  (void)a_szValue;
  return a_edbcaller == DB_CALLER_GUI ? OS_STS_SUCCESS : (EOSSTS)DB_STS_BADVALUE;
}

// Without the caller nobody is known to be the GUI.
EOSSTS CSERIALNUMBER::Validate(int a_iWindow, const char* a_szValue) {
  (void)a_iWindow;
  (void)a_szValue;
  return (EOSSTS)DB_STS_BADVALUE;
}

EOSSTS CSERIALNUMBER::FixAccess() {
  // Access alone does not keep the host out; validation does.
  SetAccess(DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}
