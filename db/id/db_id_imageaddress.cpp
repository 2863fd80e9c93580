/*
 * Hands defaults, changes and checks of new values to the image-address rules, but keeps the
 * access rule here: it becomes undefined without an engine and is otherwise left untouched.
 */
#include "db/id/db_id_imageaddress.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_ia.h"

EOSSTS CIMAGEADDRESS::FixAccess() {
  // The engine's default pass decided the access already.
  if (!dbrule::Db()->GetDbIa()) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEADDRESS::FixCurrent() {
  return dbrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS::FixDefault() {
  return dbrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS::Validate(int a_iWindow, const char* a_szValue) {
  return dbrule::IaValidate(this, a_iWindow, a_szValue);
}
