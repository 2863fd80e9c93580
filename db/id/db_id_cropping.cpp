/*
 * Answers what cropping-dependent settings need to know about a datum: its bin's mode, whether the
 * latest change concerns it, and whether its preview is cropped as fixed.
 */
#include "db/id/db_id_cropping.h"

#include "db/id/db_id_rules.h"

namespace dbcropping {

int ModeOf(CDbDatum* a_pdbdatum) {
  return dbrules::Read(CDbDatum::DbDatumFind(a_pdbdatum->GetWindow(), DB_ID_CROPPINGMODE, a_pdbdatum->GetBin()));
}

CDbDatum* ChangedMode(CDbDatum* a_pdbdatum) {
  CDbDatum* mode = dbrules::ModifiedOf(DB_ID_CROPPINGMODE);
  // Gives null when another setting changed; a mode change in the datum's own bin counts whatever
  // its value.
  if (!mode || mode->GetBin() == a_pdbdatum->GetBin()) return mode;
  // Another bin's change counts only on entering or leaving long paper: fixed to long paper
  // returns the mode, fixed to automatic returns null.
  bool longPaper = mode->GetCurrentLong() == DB_ID_CROPPINGMODE_ENUM_LONGPAPER ||
                   mode->GetPreviousLong() == DB_ID_CROPPINGMODE_ENUM_LONGPAPER;
  return longPaper ? mode : nullptr;
}

bool AutomaticFillChosen(CDbDatum* a_pdbdatum) {
  CDbDatum* fill = dbrules::ModifiedOf(DB_ID_IMAGEEDGEFILL);
  if (!fill || fill->GetBin() != a_pdbdatum->GetBin()) return false;
  int value = fill->GetCurrentLong();
  return value == DB_ID_IMAGEEDGEFILL_ENUM_AUTOMATIC || value == DB_ID_IMAGEEDGEFILL_ENUM_AUTOMATICWITHTEAR;
}

bool PreviewIsFixed(CDbDatum* a_pdbdatum) {
  CDatabase* database = dbrules::Db();
  return database && dbrules::Preview() &&
         database->GetCroppingForPreview(ModeOf(a_pdbdatum)) == DB_ID_CROPPINGMODE_ENUM_FIXED;
}

}  // namespace dbcropping
