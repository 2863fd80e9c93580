#include "db/id/db_id_ultrasonicsensorleft.h"

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_id_ultrasonicsensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORLEFT::Validate(int a_iWindow, int a_iValue) {
  return dbsensor::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORLEFT::FixAccess() { return dbsensor::FixAccess(this); }

EOSSTS CULTRASONICSENSORLEFT::FixCurrent() { return dbsensor::FixCurrent(this); }

EOSSTS CULTRASONICSENSORLEFT::FixDefault() { return dbsensor::FixDefault(this); }
