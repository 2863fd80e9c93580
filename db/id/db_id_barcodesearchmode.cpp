/*
 * Hands list and access to the shared barcode list rules; a change of the barcode switch redoes
 * the access, a new mode on the same side is copied.
 */
#include "db/id/db_id_barcodesearchmode.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_barcode.h"

namespace {
// Both passes must use the same key, or access and list would disagree.
const char kKey[] = "barcodesearchmode";
}

EOSSTS CBARCODESEARCHMODE::FixAccess() { return dbrule::BarcodeListAccess(this, kKey); }

EOSSTS CBARCODESEARCHMODE::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (dbrule::Changed(DB_ID_BARCODEENABLE)) return FixAccess();
  if (dbrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODESEARCHMODE)) return dbrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHMODE::FixDefault() { return dbrule::BarcodeListDefault(this, kKey, 5, true); }
