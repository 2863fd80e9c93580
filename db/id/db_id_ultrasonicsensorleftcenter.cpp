/*
 * Connects the left-center sensor to the shared sensor rules; each override forwards this datum
 * and returns the status, so its behavior is changed in those rules.
 */
#include "db/id/db_id_ultrasonicsensorleftcenter.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_sensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORLEFTCENTER::Validate(int a_iWindow, int a_iValue) {
  return dbrule::sensors::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORLEFTCENTER::FixAccess() { return dbrule::sensors::FixAccess(this); }

EOSSTS CULTRASONICSENSORLEFTCENTER::FixCurrent() { return dbrule::sensors::FixCurrent(this); }

EOSSTS CULTRASONICSENSORLEFTCENTER::FixDefault() { return dbrule::sensors::FixDefault(this); }
