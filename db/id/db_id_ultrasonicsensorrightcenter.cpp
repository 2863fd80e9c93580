/*
 * Forwards the right-center sensor to the shared sensor rules at each stage, from defaults to
 * validation, and hands their status back to the caller without changing it.
 */
#include "db/id/db_id_ultrasonicsensorrightcenter.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_sensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORRIGHTCENTER::Validate(int a_iWindow, int a_iValue) {
  return dbrule::sensors::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORRIGHTCENTER::FixAccess() { return dbrule::sensors::FixAccess(this); }

EOSSTS CULTRASONICSENSORRIGHTCENTER::FixCurrent() { return dbrule::sensors::FixCurrent(this); }

EOSSTS CULTRASONICSENSORRIGHTCENTER::FixDefault() { return dbrule::sensors::FixDefault(this); }
