/*
 * Hands its fixes to the shared patch-type rules, with no special case for this type.
 */
#include "db/id/db_id_patchtype13.h"

#include "db/id/rule/db_rule_patch.h"

EOSSTS CPATCHTYPE13::FixAccess() {
  return dbrule::PatchTypeAccess(this);
}

EOSSTS CPATCHTYPE13::FixCurrent() {
  return dbrule::PatchTypeExclusive(this);
}

EOSSTS CPATCHTYPE13::FixDefault() {
  return dbrule::PatchTypeDefault(this);
}
