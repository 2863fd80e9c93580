// The five ultrasonic sensors across the paper path share their rules: they
// work while the sensitivity is not "none", and at least one of them must
// stay working.
#ifndef DB_RULE_SENSORS_H
#define DB_RULE_SENSORS_H

#include "db/db_cdbenum.h"

namespace dbrule::sensors {

// Sensors from left to right.
extern const EDBID kSensors[5];

// Whether the sensitivity is offered and, in a window, set to some level.
bool IsSensitivityOn(int a_iWindow);
// Turning a sensor off is refused when no other offered sensor works.
EOSSTS Validate(CDbEnum* a_pdbenum, int a_iWindow, int a_iValue);
EOSSTS FixAccess(CDbEnum* a_pdbenum);
EOSSTS FixCurrent(CDbEnum* a_pdbenum);
EOSSTS FixDefault(CDbEnum* a_pdbenum);
// An offered sensor whose list (or, with `current`, whose value) holds
// "ignorezone".
bool AnyIgnoreZone(bool a_blCurrentValue);

}  // namespace dbrule::sensors

#endif
