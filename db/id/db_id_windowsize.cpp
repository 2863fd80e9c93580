/*
 * Keeps the page-size preset of a camera in step with whatever was changed last. A change in its
 * own bin is followed directly, while one in another bin matters mainly when that bin uses long
 * paper, whose size is copied across. The default pass builds the list, and access depends on the
 * cropping mode together with a general rule on custom sizes.
 */
#include "db/id/db_id_windowsize.h"

#include "db/id/rule/db_rule_cropping.h"
#include "db/id/rule/db_rule_presets.h"
#include "db/id/rule/db_rule.h"

namespace {

const int kLongPaper = DB_ID_CROPPINGMODE_ENUM_LONGPAPER;

EDBACCESS AccessFor(int a_iMode) {
  // Both conditions must hold; a mode that allows a box is not enough while custom sizes are not
  // allowed.
  return dbrule::presets::CustomSizesAllowed() && dbrule::presets::BoxAllowed(a_iMode) ? DB_ACCESS_READWRITE
                                                                           : DB_ACCESS_READWRITEDISABLED;
}

bool LongPaperIn(CDbDatum* a_pdbdatum) { return dbrule::cropping::ModeOf(a_pdbdatum) == kLongPaper; }

// The preset the frame of the changed datum's window and bin matches.
int PresetOfFrame(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum) {
  // A skewed frame counts as matching no preset, so its offsets and size are not even compared.
  if (dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatum, DB_ID_IMAGESKEWANGLE)) != 0) return dbrule::presets::kNone;
  return a_pdatabase->ConvertWindowSizeFromFrame(dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatum, DB_ID_FRAMEXOFFSET)),
                                                 dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatum, DB_ID_FRAMEYOFFSET)),
                                                 dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatum, DB_ID_FRAMEWIDTH)),
                                                 dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatum, DB_ID_FRAMEHEIGHT)));
}

}  // namespace

EOSSTS CWINDOWSIZE::FixDefault() {
  SetDefaultLong(dbrule::presets::BuildDefaultList(this));
  FixDefaultReset();
  if (dbrule::Db()) dbrule::Db()->FixImagePresetFromPhysicalHeightAdjust(this);
  return CDbEnum::FixDefault();
}

EOSSTS CWINDOWSIZE::FixAccess() {
  SetAccess(AccessFor(dbrule::cropping::ModeOf(this)));
  return OS_STS_SUCCESS;
}

EOSSTS CWINDOWSIZE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  CDatabase* database = dbrule::Db();
  if (!modified || !database) return OS_STS_SUCCESS;
  // Only the bin is compared; the window number plays no part in this test.
  bool otherBin = modified->GetBin() != GetBin();
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      // The size is copied from the window of the changed datum, because the change itself carries
      // a cropping mode and not a size.
      if (otherBin && value == kLongPaper) SetCurrentLong(dbrule::Read(dbrule::presets::InWindowOf(modified, DB_ID_WINDOWSIZE)));
      if (dbrule::cropping::ChangedMode(this)) SetAccess(AccessFor(value));
      break;
    case DB_ID_FRAMEHEIGHT:
    case DB_ID_FRAMEWIDTH:
    case DB_ID_FRAMEXOFFSET:
    case DB_ID_FRAMEYOFFSET:
    case DB_ID_IMAGESKEWANGLE:
      // The frame is read from the changed datum's side, so with long paper this camera takes the
      // preset of the other bin's frame, not of its own.
      if (!otherBin || LongPaperIn(modified)) SetCurrentLong(PresetOfFrame(database, modified));
      break;
    case DB_ID_PHYSICALHEIGHTADJUST: database->FixImagePresetFromPhysicalHeightAdjust(this); break;
    case DB_ID_SUPPORTEDSIZES:
      // While a profile loads, spreading the machine preset would overwrite the sizes held for the
      // single windows.
      if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) break;
      for (int w = 0; w < CDbDatum::GetWindowCount(); w++) {
        // The preset goes to this bin in each window; a window without such a datum is skipped.
        CDbDatum* size = CDbDatum::DbDatumFind(w, GetId(), GetBin());
        if (size) size->SetCurrentLong(value);
      }
      break;
    case DB_ID_WINDOWSIZE:
      // If another bin on long paper changes its size to 7, this one becomes 7 too; without long
      // paper it keeps its own size.
      if (otherBin && LongPaperIn(modified)) SetCurrentLong(value);
      break;
    default: break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CWINDOWSIZE::Validate(int a_iWindow, int a_iValue) { return dbrule::presets::ValidatePreset(this, a_iWindow, a_iValue); }
