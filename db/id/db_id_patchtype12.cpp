/*
 * Hands its fixes to the shared patch-type rules and returns their status unchanged.
 */
#include "db/id/db_id_patchtype12.h"

#include "db/id/rule/db_rule_patch.h"

EOSSTS CPATCHTYPE12::FixAccess() {
  return dbrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE12::FixCurrent() {
  return dbrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE12::FixDefault() {
  return dbrule::PatchTypeDefault(this);
}
