#include "db/id/db_id_patchtype12.h"

#include "db/id/db_idrule_patch.h"

EOSSTS CPATCHTYPE12::FixAccess() {
  return dbidrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE12::FixCurrent() {
  return dbidrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE12::FixDefault() {
  return dbidrule::PatchTypeDefault(this);
}
