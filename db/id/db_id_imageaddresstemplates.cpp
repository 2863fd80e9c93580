#include "db/id/db_id_imageaddresstemplates.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESSTEMPLATES::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CIMAGEADDRESSTEMPLATES::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CIMAGEADDRESSTEMPLATES::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
