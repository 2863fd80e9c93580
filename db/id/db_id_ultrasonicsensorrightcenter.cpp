#include "db/id/db_id_ultrasonicsensorrightcenter.h"

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_id_ultrasonicsensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORRIGHTCENTER::Validate(int a_iWindow, int a_iValue) {
  return dbsensor::Validate(this, a_iWindow, a_iValue);
}

EOSSTS CULTRASONICSENSORRIGHTCENTER::FixAccess() { return dbsensor::FixAccess(this); }

EOSSTS CULTRASONICSENSORRIGHTCENTER::FixCurrent() { return dbsensor::FixCurrent(this); }

EOSSTS CULTRASONICSENSORRIGHTCENTER::FixDefault() { return dbsensor::FixDefault(this); }
