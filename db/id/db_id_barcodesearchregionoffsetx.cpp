#include "db/id/db_id_barcodesearchregionoffsetx.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_BARCODEENABLE) || dbidrule::ChangedId(DB_ID_BARCODESEARCHAREA)) return FixAccess();
  if (dbidrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODESEARCHREGIONOFFSETX)) return dbidrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
