#include "db/id/db_id_patchtype10.h"

#include "db/id/db_idrule_patch.h"

EOSSTS CPATCHTYPE10::FixAccess() {
  return dbidrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE10::FixCurrent() {
  return dbidrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE10::FixDefault() {
  return dbidrule::PatchTypeDefault(this);
}
