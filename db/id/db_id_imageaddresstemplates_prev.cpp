#include "db/id/db_id_imageaddresstemplates_prev.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CIMAGEADDRESSTEMPLATES_PREV::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}
