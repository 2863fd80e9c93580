#include "db/id/db_id_indexingdocument.h"

#include "db/id/db_idrule_ia.h"

EOSSTS CINDEXINGDOCUMENT::FixAccess() {
  return dbidrule::IaFixAccess(this);
}

EOSSTS CINDEXINGDOCUMENT::FixCurrent() {
  return dbidrule::IaFixCurrent(this);
}

EOSSTS CINDEXINGDOCUMENT::FixDefault() {
  return dbidrule::IaFixDefault(this);
}
