/*
 * Holds no rule of its own: each override passes the left sensor to the shared sensor function of
 * the same name and returns that function's status.
 */
#include "db/id/db_id_ultrasonicsensorleft.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_sensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORLEFT::Validate(int a_iWindow, int a_iValue) {
  return dbrule::sensors::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORLEFT::FixAccess() { return dbrule::sensors::FixAccess(this); }

EOSSTS CULTRASONICSENSORLEFT::FixCurrent() { return dbrule::sensors::FixCurrent(this); }

EOSSTS CULTRASONICSENSORLEFT::FixDefault() { return dbrule::sensors::FixDefault(this); }
