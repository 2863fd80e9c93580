/*
 * Withdraws barcode reading where the model or the side cannot offer it, and copies a later change
 * within the side.
 */
#include "db/id/db_id_barcodeenable.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODEENABLE::FixCurrent() {
  if (dbrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODEENABLE)) return dbrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODEENABLE::FixDefault() {
  // An undefined setting stays so, and a failed base pass still ends in success.
  if (CDbDatum::FixDefault() != OS_STS_SUCCESS || GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  if (!dbrule::BarcodeAvailable() || (dbrule::IsRearBin(GetBin()) && !dbrule::HasKey("duplex")))
    SetAccess(DB_ACCESS_UNDEFINED);
  // A model load always leaves barcode reading off.
  SetDefaultLong(DB_ID_BARCODEENABLE_ENUM_FALSE);
  // Follows SetDefaultLong so that the reset works from the new default.
  FixDefaultReset();
  return CDbEnum::FixDefault();
}
