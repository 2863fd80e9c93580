/*
 * Looks up the cropping mode and edge fill around a datum and compares bins, so that a caller
 * reacts only to the changes that concern it.
 */
#include "db/id/rule/db_rule_cropping.h"

#include "db/id/rule/db_rule.h"

namespace dbrule::cropping {

int ModeOf(CDbDatum* a_pdbdatum) {
  return dbrule::Read(CDbDatum::DbDatumFind(a_pdbdatum->GetWindow(), DB_ID_CROPPINGMODE, a_pdbdatum->GetBin()));
}

CDbDatum* ChangedMode(CDbDatum* a_pdbdatum) {
  CDbDatum* mode = dbrule::Changed(DB_ID_CROPPINGMODE);
  // No change and a change in the same bin both end here; the long paper test below is for other
  // bins.
  if (!mode || mode->GetBin() == a_pdbdatum->GetBin()) return mode;
  // Leaving long paper shows only in the previous value, entering it only in the current one.
  bool longPaper = mode->GetCurrentLong() == DB_ID_CROPPINGMODE_ENUM_LONGPAPER ||
                   mode->GetPreviousLong() == DB_ID_CROPPINGMODE_ENUM_LONGPAPER;
  return longPaper ? mode : nullptr;
}

bool AutomaticFillChosen(CDbDatum* a_pdbdatum) {
  CDbDatum* fill = dbrule::Changed(DB_ID_IMAGEEDGEFILL);
  if (!fill || fill->GetBin() != a_pdbdatum->GetBin()) return false;
  int value = fill->GetCurrentLong();
  return value == DB_ID_IMAGEEDGEFILL_ENUM_AUTOMATIC || value == DB_ID_IMAGEEDGEFILL_ENUM_AUTOMATICWITHTEAR;
}

bool PreviewIsFixed(CDbDatum* a_pdbdatum) {
  CDatabase* database = dbrule::Db();
  return database && dbrule::Preview() &&
         database->GetCroppingForPreview(ModeOf(a_pdbdatum)) == DB_ID_CROPPINGMODE_ENUM_FIXED;
}

}  // namespace dbrule::cropping
