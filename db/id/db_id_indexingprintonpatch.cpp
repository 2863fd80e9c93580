#include "db/id/db_id_indexingprintonpatch.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CINDEXINGPRINTONPATCH::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CINDEXINGPRINTONPATCH::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CINDEXINGPRINTONPATCH::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
