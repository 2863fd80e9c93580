#include "db/id/db_id_imageaddress.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESS::FixAccess() {
  // The engine's default pass decided the access already.
  if (!dbidrule::Db()->GetDbIa()) SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

EOSSTS CIMAGEADDRESS::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESS::FixDefault() {
  return dbidrule::IaFixDefault(this);
}

EOSSTS CIMAGEADDRESS::Validate(int a_iWindow, const char* a_szValue) {
  return dbidrule::IaValidate(this, a_iWindow, a_szValue);
}
