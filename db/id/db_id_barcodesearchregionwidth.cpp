#include "db/id/db_id_barcodesearchregionwidth.h"

#include "db/id/db_idrule.h"
#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONWIDTH::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONWIDTH::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (dbidrule::ChangedId(DB_ID_BARCODEENABLE) || dbidrule::ChangedId(DB_ID_BARCODESEARCHAREA)) return FixAccess();
  if (dbidrule::BarcodeChangedOnSide(this, DB_ID_BARCODESEARCHREGIONWIDTH) || dbidrule::BarcodeChangedOnSide(this, DB_ID_BARCODESEARCHREGIONOFFSETX) ||
      dbidrule::ChangedId(DB_ID_PHYSICALHEIGHTADJUST))
    return dbidrule::BarcodeFitRegion(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHREGIONWIDTH::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
