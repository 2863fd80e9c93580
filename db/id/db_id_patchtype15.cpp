#include "db/id/db_id_patchtype15.h"

#include "db/id/db_idrule_patch.h"

EOSSTS CPATCHTYPE15::FixAccess() {
  return dbidrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE15::FixCurrent() {
  return dbidrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE15::FixDefault() {
  return dbidrule::PatchTypeDefault(this);
}
