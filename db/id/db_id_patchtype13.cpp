#include "db/id/db_id_patchtype13.h"

#include "db/id/db_idrule_patch.h"

EOSSTS CPATCHTYPE13::FixAccess() {
  return dbidrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE13::FixCurrent() {
  return dbidrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE13::FixDefault() {
  return dbidrule::PatchTypeDefault(this);
}
