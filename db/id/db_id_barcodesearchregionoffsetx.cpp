#include "db/id/db_id_barcodesearchregionoffsetx.h"

#include "db/id/db_idrule_barcode.h"

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixAccess() { return dbidrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixCurrent() { return dbidrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixDefault() { return dbidrule::BarcodeRegionDefault(this); }
