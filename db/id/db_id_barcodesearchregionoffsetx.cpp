/*
 * Forwards each pass to the region rules shared with the other edge and the sizes, returning their
 * status unchanged.
 */
#include "db/id/db_id_barcodesearchregionoffsetx.h"

#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixAccess() { return dbrule::BarcodeRegionAccess(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixCurrent() { return dbrule::BarcodeRegionCurrent(this); }

EOSSTS CBARCODESEARCHREGIONOFFSETX::FixDefault() { return dbrule::BarcodeRegionDefault(this); }
