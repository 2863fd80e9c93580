/*
 * Takes a magnification's access from the calibration keys, then narrows it for a rear value on
 * the flatbed.
 */
#include "db/id/rule/db_rule_service.h"

#include "db/id/rule/db_rule.h"

namespace dbrule {

EOSSTS MagnificationAccess(CDbDatum* a_pdbdatum, bool a_blRear) {
  Db()->SetAccessMetersAndCals(a_pdbdatum, "magnification", false, "calibrationtypeenabled", "calibrationtype");
  // A hidden setting must stay hidden, so the flatbed test may not overwrite it.
  if (!a_blRear || a_pdbdatum->GetAccess() == DB_ACCESS_HIDDEN) return OS_STS_SUCCESS;
  CDbDatum* firmware = CDbDatum::DbDatumFind(0, DB_ID_FIRMWARE, DB_BIN_MACHINE);
  if (firmware && firmware->GetCurrentLong() == DB_ID_FIRMWARE_ENUM_FLATBED) a_pdbdatum->SetAccess(DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

}  // namespace dbrule
