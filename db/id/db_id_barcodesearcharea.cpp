#include "db/id/db_id_barcodesearcharea.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHAREA::FixAccess() { return dbidrule::BarcodeAccess(this); }

EOSSTS CBARCODESEARCHAREA::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (dbidrule::ChangedId(DB_ID_BARCODEENABLE)) return FixAccess();
  if (dbidrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODESEARCHAREA)) return dbidrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHAREA::FixDefault() {
  if (CDbDatum::FixDefault() != OS_STS_SUCCESS || GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  const char key[] = "barcodesearcharea";
  if (dbidrule::BarcodeListed(key)) {
    dbidrule::Db()->BuildOrderedListFromDbConfig(this, 1, 3, key, DB_CONFIG_TARGET_ADF);
    if (GetDefaultItemCount() > 0) {
      FixDefaultReset();
      return CDbEnum::FixDefault();
    }
    return OS_STS_SUCCESS;
  }
  return dbidrule::SupportedWhen(this, false);
}
