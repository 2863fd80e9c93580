#include "db/id/db_id_barcodesearchregionheight.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixCurrent() {
  if (dbidrule::ChangedId(DB_ID_BARCODEENABLE) || dbidrule::ChangedId(DB_ID_BARCODESEARCHAREA)) return FixAccess();
  if (dbidrule::BarcodeChangedOnSide(this, DB_ID_BARCODESEARCHREGIONHEIGHT) || dbidrule::BarcodeChangedOnSide(this, DB_ID_BARCODESEARCHREGIONOFFSETY) ||
      dbidrule::ChangedId(DB_ID_PHYSICALHEIGHTADJUST))
    return dbidrule::BarcodeFitRegion(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
