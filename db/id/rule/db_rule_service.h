// The rules the service settings share (diagnostics, meters and
// magnification): each decides its access from the model keys of the unit
// the driver addresses, and decides again when that unit changes.
#ifndef DB_RULE_SERVICE_H
#define DB_RULE_SERVICE_H

#include "db/db_cdbdatum.h"

namespace dbrule {

// A magnification value: offered as the calibration keys allow.  A rear
// value cannot be used on the flatbed, which images one side only.
EOSSTS MagnificationAccess(CDbDatum* a_pdbdatum, bool a_blRear);

}  // namespace dbrule

#endif
