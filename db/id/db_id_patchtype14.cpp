/*
 * Hands its fixes to the shared patch-type rules; the list comes from PatchTypeDefault.
 */
#include "db/id/db_id_patchtype14.h"

#include "db/id/rule/db_rule_patch.h"

EOSSTS CPATCHTYPE14::FixAccess() {
  return dbrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE14::FixCurrent() {
  return dbrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE14::FixDefault() {
  return dbrule::PatchTypeDefault(this);
}
