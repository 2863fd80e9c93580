#include "db/id/db_id_patchtype14.h"

#include "db/id/db_idrule_patch.h"

EOSSTS CPATCHTYPE14::FixAccess() {
  return dbidrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE14::FixCurrent() {
  return dbidrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE14::FixDefault() {
  return dbidrule::PatchTypeDefault(this);
}
