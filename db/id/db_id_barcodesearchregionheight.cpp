#include "db/id/db_id_barcodesearchregionheight.h"

#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixCurrent() { return dbidrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
