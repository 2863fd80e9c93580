/*
 * Ties the zone height to the sensors: the default pass decides whether the setting exists, and
 * later passes decide whether it can be edited. A change to the sensitivity or to one of the five
 * sensors triggers that second decision.
 */
#include "db/id/db_id_ultrasonicsensorzoneheight.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_sensors.h"

using namespace dbrule;

EOSSTS CULTRASONICSENSORZONEHEIGHT::FixAccess() {
  CDbDatum* sensitivity = Offered(DB_ID_ULTRASONICSENSITIVITY, DB_BIN_MACHINE);
  // A sensitivity of none disables the height whatever the sensors say; if the sensitivity is not
  // offered, the sensors alone decide.
  if (sensitivity && sensitivity->GetCurrentLong() == DB_ID_ULTRASONICSENSITIVITY_ENUM_NONE)
    SetAccess(DB_ACCESS_DISABLED);
  else
    SetAccess(dbrule::sensors::AnyIgnoreZone(true) ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CULTRASONICSENSORZONEHEIGHT::FixCurrent() {
  if (ChangedAny({DB_ID_ULTRASONICSENSITIVITY, DB_ID_ULTRASONICSENSORCENTER, DB_ID_ULTRASONICSENSORLEFT,
                  DB_ID_ULTRASONICSENSORLEFTCENTER, DB_ID_ULTRASONICSENSORRIGHT, DB_ID_ULTRASONICSENSORRIGHTCENTER}))
    FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CULTRASONICSENSORZONEHEIGHT::FixDefault() {
  if (!Db()->IsIdSupported(DB_ID_ULTRASONICSENSITIVITY) || !dbrule::sensors::AnyIgnoreZone(false))
    SetAccess(DB_ACCESS_UNDEFINED);
  else
    FixDefaultReset();
  return OS_STS_SUCCESS;
}
