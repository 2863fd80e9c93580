/*
 * Hands its fixes to the shared patch-type rules; PatchTypeExclusive settles clashes between
 * types.
 */
#include "db/id/db_id_patchtype15.h"

#include "db/id/rule/db_rule_patch.h"

EOSSTS CPATCHTYPE15::FixAccess() {
  return dbrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE15::FixCurrent() {
  return dbrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE15::FixDefault() {
  return dbrule::PatchTypeDefault(this);
}
