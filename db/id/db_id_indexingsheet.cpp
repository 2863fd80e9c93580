#include "db/id/db_id_indexingsheet.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CINDEXINGSHEET::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CINDEXINGSHEET::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CINDEXINGSHEET::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
