#include "db/id/db_id_ultrasonicsensorleftcenter.h"

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_id_ultrasonicsensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORLEFTCENTER::Validate(int a_iWindow, int a_iValue) {
  return dbsensor::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORLEFTCENTER::FixAccess() { return dbsensor::FixAccess(this); }

EOSSTS CULTRASONICSENSORLEFTCENTER::FixCurrent() { return dbsensor::FixCurrent(this); }

EOSSTS CULTRASONICSENSORLEFTCENTER::FixDefault() { return dbsensor::FixDefault(this); }
