/*
 * Keeps a set of symbologies rather than one value. The default pass builds the choices;
 * afterwards a change travels within a side, or, when the input document changes, from the bitonal
 * front to the other three cameras.
 */
#include "db/id/db_id_barcodetype.h"

#include <initializer_list>

#include "db/id/rule/db_rule.h"
#include "db/id/rule/db_rule_barcode.h"

namespace {
const char kKey[] = "barcodetype";

// A setting that is not found counts as unsupported, just like an undefined one.
bool Supported(EDBID a_edbid) {
  CDbDatum* datum = dbrule::Db()->Find(a_edbid);
  return datum && datum->GetAccess() != DB_ACCESS_UNDEFINED;
}

// Two-sided input with equal sides reads the front symbologies everywhere.
EOSSTS FrontEverywhere() {
  if (!Supported(DB_ID_INPUTDOCUMENT) || !Supported(DB_ID_SIDESDIFFERENT)) return OS_STS_SUCCESS;
  if (dbrule::Current(DB_ID_INPUTDOCUMENT) != DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED ||
      dbrule::Current(DB_ID_SIDESDIFFERENT) != DB_ID_SIDESDIFFERENT_ENUM_FALSE)
    return OS_STS_SUCCESS;
  for (int bin : {DB_BIN_BITONAL_REAR, DB_BIN_COLOR_FRONT, DB_BIN_COLOR_REAR}) {
    // The first failing copy ends the loop, so later bins keep their old selection.
    EOSSTS result = dbrule::BarcodeCopySelection(DB_BIN_BITONAL_FRONT, bin);
    if (result != OS_STS_SUCCESS) return result;
  }
  return OS_STS_SUCCESS;
}
}  // namespace

EOSSTS CBARCODETYPE::FixAccess() { return dbrule::BarcodeListAccess(this, kKey); }

EOSSTS CBARCODETYPE::FixCurrent() {
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  // Copies the whole selection from the changed bin, since one value could not carry several
  // symbologies.
  if (dbrule::BarcodeChangedOnSameSide(this, DB_ID_BARCODETYPE))
    return dbrule::BarcodeCopySelection(CDbDatum::GetModified()->GetBin(), GetBin());
  // The copy runs once, from the bitonal front setting's pass.
  if (dbrule::Changed(DB_ID_INPUTDOCUMENT) && GetBin() == DB_BIN_BITONAL_FRONT && GetWindow() == 0)
    return FrontEverywhere();
  if (dbrule::Changed(DB_ID_BARCODEENABLE)) return FixAccess();
  return OS_STS_SUCCESS;
}

EOSSTS CBARCODETYPE::FixDefault() {
  // List selection is switched on before the shared rule builds the choices.
  SetSelectionList(true);
  return dbrule::BarcodeListDefault(this, kKey, 0, false);
}
