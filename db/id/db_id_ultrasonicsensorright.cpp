#include "db/id/db_id_ultrasonicsensorright.h"

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_id_ultrasonicsensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORRIGHT::Validate(int a_iWindow, int a_iValue) {
  return dbsensor::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORRIGHT::FixAccess() { return dbsensor::FixAccess(this); }

EOSSTS CULTRASONICSENSORRIGHT::FixCurrent() { return dbsensor::FixCurrent(this); }

EOSSTS CULTRASONICSENSORRIGHT::FixDefault() { return dbsensor::FixDefault(this); }
