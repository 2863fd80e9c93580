/*
 * Takes the count's range from the model in the default pass, then follows changes: a new count on
 * the same side is copied, and a change of the side's barcode switch sets the access.
 */
#include "db/id/db_id_barcodecount.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODECOUNT::FixAccess() { return dbrule::BarcodeAccess(this); }

EOSSTS CBARCODECOUNT::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (dbrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODECOUNT)) return dbrule::BarcodeCopyChanged(this);
  if (!dbrule::BarcodeChangedOnSide(this, DB_ID_BARCODEENABLE)) return OS_STS_SUCCESS;
  // A switch the changed bin does not offer leaves the access as it is.
  CDbDatum* enable = dbrule::Db()->FindInBin(CDbDatum::GetModified()->GetBin(), DB_ID_BARCODEENABLE);
  if (!enable) return OS_STS_SUCCESS;
  // The switch is read from the changed bin, so the result does not depend on which bin is fixed
  // first.
  bool on = enable->GetCurrentLong() == DB_ID_BARCODEENABLE_ENUM_TRUE;
  SetAccess(on ? DB_ACCESS_READWRITE : DB_ACCESS_DISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODECOUNT::FixDefault() {
  // Without the key for the feeder's upper limit the count is unsupported.
  if (!dbrule::HasKey("barcodecount_adf_rangemax")) return dbrule::SupportedWhen(this, false);
  dbrule::RangeFromModelClamped(this, "barcodecount", DB_CONFIG_TARGET_ADF);
  return OS_STS_SUCCESS;
}
