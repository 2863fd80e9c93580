#include "db/id/db_id_barcodesearchregionoffsety.h"

#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixCurrent() { return dbidrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
