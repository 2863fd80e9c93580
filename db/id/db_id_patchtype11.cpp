#include "db/id/db_id_patchtype11.h"

#include "db/id/db_idrule_patch.h"

EOSSTS CPATCHTYPE11::FixAccess() {
  return dbidrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE11::FixCurrent() {
  return dbidrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE11::FixDefault() {
  return dbidrule::PatchTypeDefault(this);
}
