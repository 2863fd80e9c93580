#include "db/id/db_id_imageaddressscanner.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESSSCANNER::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESSSCANNER::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESSSCANNER::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
