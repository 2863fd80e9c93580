/*
 * Forwards each pass to the region rules shared with the width and the offsets, handing over the
 * datum itself.
 */
#include "db/id/db_id_barcodesearchregionheight.h"

#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixAccess() { return dbrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixCurrent() { return dbrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONHEIGHT::FixDefault() { return dbrule::BarcodeRegionDefault(this); }
