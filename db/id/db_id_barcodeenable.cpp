#include "db/id/db_id_barcodeenable.h"

#include "db/id/db_id_rulehelp.h"
#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODEENABLE::FixCurrent() {
  if (dbidrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODEENABLE)) return dbidrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODEENABLE::FixDefault() {
  if (CDbDatum::FixDefault() != OS_STS_SUCCESS || GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  if (!dbidrule::BarcodeAvailable() || (dbrule::IsRearBin(GetBin()) && !dbidrule::HasKey("duplex")))
    SetAccess(DB_ACCESS_UNDEFINED);
  // A model load always leaves barcode reading off.
  SetDefaultLong(DB_ID_BARCODEENABLE_ENUM_FALSE);
  FixDefaultReset();
  return CDbEnum::FixDefault();
}
