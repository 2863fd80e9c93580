/*
 * Builds the list of search areas from the model's configuration and withdraws the setting when
 * the model lists none; a change of the barcode switch redoes the access, and a new area on the
 * same side is copied.
 */
#include "db/id/db_id_barcodesearcharea.h"

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_barcode.h"

EOSSTS CBARCODESEARCHAREA::FixAccess() { return dbrule::BarcodeAccess(this); }

EOSSTS CBARCODESEARCHAREA::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  if (dbrule::Changed(DB_ID_BARCODEENABLE)) return FixAccess();
  if (dbrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODESEARCHAREA)) return dbrule::BarcodeCopyChanged(this);
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODESEARCHAREA::FixDefault() {
  if (CDbDatum::FixDefault() != OS_STS_SUCCESS || GetAccess() == DB_ACCESS_UNDEFINED) return OS_STS_SUCCESS;
  const char key[] = "barcodesearcharea";
  if (dbrule::BarcodeListed(key)) {
    dbrule::Db()->BuildOrderedListFromDbConfig(this, 1, 3, key, DB_CONFIG_TARGET_ADF);
    // A key that yields no items skips the reset and the base enum pass, yet ends in success.
    if (GetDefaultItemCount() > 0) {
      FixDefaultReset();
      return CDbEnum::FixDefault();
    }
    return OS_STS_SUCCESS;
  }
  return dbrule::SupportedWhen(this, false);
}
