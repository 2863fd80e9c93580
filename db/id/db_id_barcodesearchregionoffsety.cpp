/*
 * Forwards each pass to the same region rules as the horizontal offset; only the datum passed in
 * differs.
 */
#include "db/id/db_id_barcodesearchregionoffsety.h"

#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixAccess() { return dbrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixCurrent() { return dbrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETY::FixDefault() { return dbrule::BarcodeRegionDefault(this); }
