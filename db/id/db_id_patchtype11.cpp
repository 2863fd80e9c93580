/*
 * Hands its fixes to the shared patch-type rules, which get this object to work on.
 */
#include "db/id/db_id_patchtype11.h"

#include "db/id/rule/db_rule_patch.h"

EOSSTS CPATCHTYPE11::FixAccess() {
  return dbrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE11::FixCurrent() {
  return dbrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE11::FixDefault() {
  return dbrule::PatchTypeDefault(this);
}
