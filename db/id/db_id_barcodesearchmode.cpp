#include "db/id/db_id_barcodesearchmode.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

namespace {
const char kKey[] = "barcodesearchmode";
}

EOSSTS CBARCODESEARCHMODE::FixAccess() { return dbidrule::BarcodeListAccess(this, kKey); }

EOSSTS CBARCODESEARCHMODE::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (dbidrule::ChangedId(DB_ID_BARCODEENABLE)) return FixAccess();
  if (dbidrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODESEARCHMODE)) return dbidrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHMODE::FixDefault() { return dbidrule::BarcodeListDefault(this, kKey, 5, true); }
