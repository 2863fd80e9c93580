#include "db/id/db_id_supportedsizes.h"

#include "db/id/db_id_presets.h"
#include "db/id/db_id_rules.h"

namespace {

// Whether every window size of every window and camera that has one holds
// the value.
bool AllWindowSizesAre(int a_iValue) {
  for (int w = 0; w < CDbDatum::GetWindowCount(); w++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbDatum* size = CDbDatum::DbDatumFind(w, DB_ID_WINDOWSIZE, bin);
      if (size && size->GetAccess() != DB_ACCESS_UNDEFINED && size->GetCurrentLong() != a_iValue) return false;
    }
  return true;
}

}  // namespace

EOSSTS CSUPPORTEDSIZES::FixDefault() {
  int preset = dbpresets::BuildDefaultList(this);
  if (HasDefaultItem(preset)) SetDefaultLong(preset);
  FixDefaultReset();
  if (dbrules::Db()) dbrules::Db()->FixImagePresetFromPhysicalHeightAdjust(this);
  return OS_STS_SUCCESS;
}

EOSSTS CSUPPORTEDSIZES::FixAccess() {
  CDatabase* database = dbrules::Db();
  if (!database) return OS_STS_SUCCESS;
  int bin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
  int mode = dbrules::Read(database->FindInBin((EDBBIN)bin, DB_ID_CROPPINGMODE));
  SetAccess(dbpresets::BoxAllowed(mode) ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS CSUPPORTEDSIZES::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  CDatabase* database = dbrules::Db();
  if (!modified || !database) return OS_STS_SUCCESS;
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      SetAccess(dbpresets::BoxAllowed(value) ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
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
    case DB_ID_WINDOWSIZE: SetCurrentLong(AllWindowSizesAre(value) ? value : dbpresets::kNone); break;
    default: break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CSUPPORTEDSIZES::Validate(int a_iWindow, int a_iValue) { return dbpresets::ValidatePreset(this, a_iWindow, a_iValue); }
