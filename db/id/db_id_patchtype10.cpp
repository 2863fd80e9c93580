/*
 * Hands its fixes to the shared patch-type rules; FixCurrent is where exclusivity is applied.
 */
#include "db/id/db_id_patchtype10.h"

#include "db/id/rule/db_rule_patch.h"

EOSSTS CPATCHTYPE10::FixAccess() {
  return dbrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE10::FixCurrent() {
  return dbrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE10::FixDefault() {
  return dbrule::PatchTypeDefault(this);
}
