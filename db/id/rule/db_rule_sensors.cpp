/*
 * Decides when an ultrasonic sensor may be set and which values it takes. The sensitivity setting
 * drives the access: FixDefault leaves it undefined where that setting is not supported,
 * FixCurrent decides it again when the sensitivity has changed, and FixAccess opens or disables
 * it. Validate looks across the other sensors, read through Offered, so that the last working one
 * stays on.
 */
#include "db/id/rule/db_rule_sensors.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

namespace dbrule::sensors {

const EDBID kSensors[5] = {DB_ID_ULTRASONICSENSORLEFT, DB_ID_ULTRASONICSENSORLEFTCENTER, DB_ID_ULTRASONICSENSORCENTER,
                           DB_ID_ULTRASONICSENSORRIGHTCENTER, DB_ID_ULTRASONICSENSORRIGHT};

namespace {
// Taken from the centre sensor but compared with all five, so their enumerations must share these
// values.
const int kOff = DB_ID_ULTRASONICSENSORCENTER_ENUM_FALSE;
const int kIgnoreZone = DB_ID_ULTRASONICSENSORCENTER_ENUM_IGNOREZONE;
}  // namespace

bool IsSensitivityOn(int a_iWindow) {
  CDbDatum* sensitivity = Offered(DB_ID_ULTRASONICSENSITIVITY, DB_BIN_MACHINE, a_iWindow);
  return sensitivity && sensitivity->GetCurrentLong() != DB_ID_ULTRASONICSENSITIVITY_ENUM_NONE;
}

EOSSTS Validate(CDbEnum* a_pdbenum, int a_iWindow, int a_iValue) {
  EOSSTS result = a_pdbenum->CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS || a_iValue != kOff) return result;
  for (EDBID id : kSensors) {
    // The sensor being turned off must not count itself as one still working.
    if (id == a_pdbenum->GetId()) continue;
    CDbDatum* other = Offered(id, DB_BIN_MACHINE);
    if (other && other->GetCurrentLong() != kOff) return OS_STS_SUCCESS;
  }
  return (EOSSTS)DB_STS_BADVALUE;
}

EOSSTS FixAccess(CDbEnum* a_pdbenum) {
  a_pdbenum->SetAccess(IsSensitivityOn(a_pdbenum->GetWindow()) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS FixCurrent(CDbEnum* a_pdbenum) {
  if (Changed(DB_ID_ULTRASONICSENSITIVITY)) a_pdbenum->FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS FixDefault(CDbEnum* a_pdbenum) {
  if (!Db()->IsIdSupported(DB_ID_ULTRASONICSENSITIVITY)) a_pdbenum->SetAccess(DB_ACCESS_UNDEFINED);
  return OS_STS_SUCCESS;
}

bool AnyIgnoreZone(bool a_blCurrentValue) {
  for (EDBID id : kSensors) {
    CDbDatum* sensor = Offered(id, DB_BIN_MACHINE);
    // The cast below is valid only for an enum container.
    if (!sensor || sensor->GetContainerType() != DB_CONTAINERTYPE_ENUM) continue;
    if (a_blCurrentValue ? sensor->GetCurrentLong() == kIgnoreZone
                         : static_cast<CDbEnum*>(sensor)->HasCurrentItem(kIgnoreZone))
      return true;
  }
  return false;
}

}  // namespace dbrule::sensors
