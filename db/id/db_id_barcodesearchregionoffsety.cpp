#include "db/id/db_id_barcodesearchregionoffsety.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_BARCODEENABLE) || dbidrule::ChangedId(DB_ID_BARCODESEARCHAREA)) return FixAccess();
  if (dbidrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODESEARCHREGIONOFFSETY)) return dbidrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
