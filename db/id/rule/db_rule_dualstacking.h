// The rules the dual-stacking settings share: offered only with a model
// that stacks in two, editable only while dual stacking is on.
#ifndef DB_RULE_DUALSTACKING_H
#define DB_RULE_DUALSTACKING_H

#include "db/db_cdbdatum.h"
#include "db/db_cdbrange.h"

namespace dbrule {

// Unsupported unless the model stacks in two.
EOSSTS DualStackingDefault(CDbDatum* a_pdbdatum);

// Whether the master switch is on.
bool DualStackingOn();

// Read-write while the master switch is on, disabled otherwise.
EOSSTS DualStackingAccess(CDbDatum* a_pdbdatum);

// Unsupported unless the model stacks in two and sorts by patch types 10 to
// 15; editable only with both the switch on and those patch types.
EOSSTS DualStackingHighPatchDefault(CDbDatum* a_pdbdatum);
EOSSTS DualStackingHighPatchAccess(CDbDatum* a_pdbdatum);

// A length bound takes the model's range when the model gives both ends.
EOSSTS DualStackingLengthDefault(CDbRange* a_pdbrange, const char* a_szKey);

}  // namespace dbrule

#endif
