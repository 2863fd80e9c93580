/*
 * Leaves each decision about the right sensor to the shared sensor rules, which receive this datum
 * and, for validation, the window and value being checked.
 */
#include "db/id/db_id_ultrasonicsensorright.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_sensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORRIGHT::Validate(int a_iWindow, int a_iValue) {
  return dbrule::sensors::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORRIGHT::FixAccess() { return dbrule::sensors::FixAccess(this); }

EOSSTS CULTRASONICSENSORRIGHT::FixCurrent() { return dbrule::sensors::FixCurrent(this); }

EOSSTS CULTRASONICSENSORRIGHT::FixDefault() { return dbrule::sensors::FixDefault(this); }
