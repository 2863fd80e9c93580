#include "db/id/db_id_ultrasonicsensorcenter.h"

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_id_ultrasonicsensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORCENTER::Validate(int a_iWindow, int a_iValue) {
  return dbsensor::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORCENTER::FixAccess() { return dbsensor::FixAccess(this); }

EOSSTS CULTRASONICSENSORCENTER::FixCurrent() { return dbsensor::FixCurrent(this); }

EOSSTS CULTRASONICSENSORCENTER::FixDefault() { return dbsensor::FixDefault(this); }
