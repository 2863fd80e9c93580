#include "db/id/db_id_barcodesearchregionwidth.h"

#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONWIDTH::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONWIDTH::FixCurrent() { return dbidrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONWIDTH::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
