/*
 * Keeps one machine-wide page-size preset in step with the settings of the single cameras. The
 * default pass builds the list and picks a default. After that, each change pass looks at the one
 * datum that was modified and derives the preset again from the frame, from the window sizes, or
 * recomputes only the access.
 */
#include "db/id/db_id_supportedsizes.h"

#include "db/id/rule/db_rule_presets.h"
#include "db/id/rule/db_rule.h"

namespace {

// Whether every window size of every window and camera that has one holds
// the value.
bool AllWindowSizesAre(int a_iValue) {
  for (int w = 0; w < CDbDatum::GetWindowCount(); w++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbDatum* size = CDbDatum::DbDatumFind(w, DB_ID_WINDOWSIZE, bin);
      // A size that is missing or undefined cannot disagree, so it is passed over; if none is left
      // to compare, the answer is true.
      if (size && size->GetAccess() != DB_ACCESS_UNDEFINED && size->GetCurrentLong() != a_iValue) return false;
    }
  return true;
}

}  // namespace

EOSSTS CSUPPORTEDSIZES::FixDefault() {
  int preset = dbrule::presets::BuildDefaultList(this);
  // The default is replaced only if the list holds the preset that was built.
  if (HasDefaultItem(preset)) SetDefaultLong(preset);
  FixDefaultReset();
  if (dbrule::Db()) dbrule::Db()->FixImagePresetFromPhysicalHeightAdjust(this);
  return OS_STS_SUCCESS;
}

EOSSTS CSUPPORTEDSIZES::FixAccess() {
  CDatabase* database = dbrule::Db();
  if (!database) return OS_STS_SUCCESS;
  int bin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
  // The cropping mode is that of the camera now selected, which is why a DB_ID_WINDOWBIN change
  // has to run this method again.
  int mode = dbrule::Read(database->FindInBin((EDBBIN)bin, DB_ID_CROPPINGMODE));
  SetAccess(dbrule::presets::BoxAllowed(mode) ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CSUPPORTEDSIZES::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  CDatabase* database = dbrule::Db();
  if (!modified || !database) return OS_STS_SUCCESS;
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      SetAccess(dbrule::presets::BoxAllowed(value) ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
      break;
    case DB_ID_FRAMEHEIGHT:
    case DB_ID_FRAMEWIDTH:
    case DB_ID_FRAMEXOFFSET:
    case DB_ID_FRAMEYOFFSET:
    case DB_ID_IMAGESKEWANGLE: {
      int preset = database->ConvertSupportedSizesFromCurrentFrame();
      if (HasCurrentItem(preset)) SetCurrentLong(preset);
      break;
    }
    case DB_ID_PHYSICALHEIGHTADJUST: database->FixImagePresetFromPhysicalHeightAdjust(this); break;
    case DB_ID_WINDOWBIN: FixAccess(); break;
    // With the changed size at 3 and another camera still at 5, the preset becomes kNone; once the
    // last camera is also at 3, it becomes 3.
    case DB_ID_WINDOWSIZE: SetCurrentLong(AllWindowSizesAre(value) ? value : dbrule::presets::kNone); break;
    default: break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CSUPPORTEDSIZES::Validate(int a_iWindow, int a_iValue) { return dbrule::presets::ValidatePreset(this, a_iWindow, a_iValue); }
