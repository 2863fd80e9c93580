/*
 * Passes itself to the shared sensor rules for validation, access, changes and defaults, so a
 * change to those rules reaches the center sensor without an edit here.
 */
#include "db/id/db_id_ultrasonicsensorcenter.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_sensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORCENTER::Validate(int a_iWindow, int a_iValue) {
  return dbrule::sensors::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORCENTER::FixAccess() { return dbrule::sensors::FixAccess(this); }

EOSSTS CULTRASONICSENSORCENTER::FixCurrent() { return dbrule::sensors::FixCurrent(this); }

EOSSTS CULTRASONICSENSORCENTER::FixDefault() { return dbrule::sensors::FixDefault(this); }
