/*
 * Forwards each pass to the region rules shared with the height and the offsets, adding no check
 * here.
 */
#include "db/id/db_id_barcodesearchregionwidth.h"

#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODESEARCHREGIONWIDTH::FixAccess() { return dbrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONWIDTH::FixCurrent() { return dbrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONWIDTH::FixDefault() { return dbrule::BarcodeRegionDefault(this); }
