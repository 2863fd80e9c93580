// What the multifeed settings share: detection works only on paper coming
// through the feeder, and the reaction settings only matter while some
// detection is on.
#ifndef DB_RULE_MULTIFEED_H
#define DB_RULE_MULTIFEED_H

#include "db/id/rule/db_rule.h"

namespace dbrule::multifeed {

inline bool IsFlatbed() { return dbrule::Read(DB_ID_PAPERSOURCE, DB_BIN_MACHINE) == DB_ID_PAPERSOURCE_ENUM_FLATBED; }

// The ultrasonic sensors or the length limit are on.
inline bool IsDetecting() {
  bool sensing = dbrule::Db()->IsIdSupported(DB_ID_ULTRASONICSENSITIVITY) &&
                 dbrule::Read(DB_ID_ULTRASONICSENSITIVITY, DB_BIN_MACHINE) != DB_ID_ULTRASONICSENSITIVITY_ENUM_NONE;
  return sensing ||
         dbrule::Read(DB_ID_MULTIFEEDLENGTHENABLED, DB_BIN_MACHINE) == DB_ID_MULTIFEEDLENGTHENABLED_ENUM_TRUE;
}

// Read-write when `on` holds and the paper comes through the feeder.
inline EOSSTS FeederAccess(CDbDatum* a_pdbdatum, bool a_blOn) {
  a_pdbdatum->SetAccess(a_blOn && !IsFlatbed() ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

// The reactions of the settings that follow the detection switches.
inline bool DetectionChanged() {
  return dbrule::ChangedAny({DB_ID_PAPERSOURCE, DB_ID_ULTRASONICSENSITIVITY, DB_ID_MULTIFEEDLENGTHENABLED});
}

}  // namespace dbrule::multifeed

#endif
