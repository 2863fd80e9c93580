#include "db/id/db_id_windowsize.h"

#include "db/id/db_id_cropping.h"
#include "db/id/db_id_presets.h"
#include "db/id/db_id_rules.h"

namespace {

const int kLongPaper = DB_ID_CROPPINGMODE_ENUM_LONGPAPER;

EDBACCESS AccessFor(int a_iMode) {
  return dbpresets::CustomSizesAllowed() && dbpresets::BoxAllowed(a_iMode) ? DB_ACCESS_READWRITE
                                                                           : DB_ACCESS_READWRITEDISABLED;
}

bool LongPaperIn(CDbDatum* a_pdbdatum) { return dbcropping::ModeOf(a_pdbdatum) == kLongPaper; }

// The preset the frame of the changed datum's window and bin matches.
int PresetOfFrame(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum) {
  if (dbrules::Read(dbpresets::InWindowOf(a_pdbdatum, DB_ID_IMAGESKEWANGLE)) != 0) return dbpresets::kNone;
  return a_pdatabase->ConvertWindowSizeFromFrame(dbrules::Read(dbpresets::InWindowOf(a_pdbdatum, DB_ID_FRAMEXOFFSET)),
                                                 dbrules::Read(dbpresets::InWindowOf(a_pdbdatum, DB_ID_FRAMEYOFFSET)),
                                                 dbrules::Read(dbpresets::InWindowOf(a_pdbdatum, DB_ID_FRAMEWIDTH)),
                                                 dbrules::Read(dbpresets::InWindowOf(a_pdbdatum, DB_ID_FRAMEHEIGHT)));
}

}  // namespace

EOSSTS CWINDOWSIZE::FixDefault() {
  SetDefaultLong(dbpresets::BuildDefaultList(this));
  FixDefaultReset();
  if (dbrules::Db()) dbrules::Db()->FixImagePresetFromPhysicalHeightAdjust(this);
  return CDbEnum::FixDefault();
}

EOSSTS CWINDOWSIZE::FixAccess() {
  SetAccess(AccessFor(dbcropping::ModeOf(this)));
  return OS_STS_SUCCESS;
}

EOSSTS CWINDOWSIZE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  CDatabase* database = dbrules::Db();
  if (!modified || !database) return OS_STS_SUCCESS;
  bool otherBin = modified->GetBin() != GetBin();
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CROPPINGMODE:
      if (otherBin && value == kLongPaper) SetCurrentLong(dbrules::Read(dbpresets::InWindowOf(modified, DB_ID_WINDOWSIZE)));
      if (dbcropping::ChangedMode(this)) SetAccess(AccessFor(value));
      break;
    case DB_ID_FRAMEHEIGHT:
    case DB_ID_FRAMEWIDTH:
    case DB_ID_FRAMEXOFFSET:
    case DB_ID_FRAMEYOFFSET:
    case DB_ID_IMAGESKEWANGLE:
      if (!otherBin || LongPaperIn(modified)) SetCurrentLong(PresetOfFrame(database, modified));
      break;
    case DB_ID_PHYSICALHEIGHTADJUST: database->FixImagePresetFromPhysicalHeightAdjust(this); break;
    case DB_ID_SUPPORTEDSIZES:
      if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) break;
      for (int w = 0; w < CDbDatum::GetWindowCount(); w++) {
        CDbDatum* size = CDbDatum::DbDatumFind(w, GetId(), GetBin());
        if (size) size->SetCurrentLong(value);
      }
      break;
    case DB_ID_WINDOWSIZE:
      if (otherBin && LongPaperIn(modified)) SetCurrentLong(value);
      break;
    default: break;
  }
  return OS_STS_SUCCESS;
}

EOSSTS CWINDOWSIZE::Validate(int a_iWindow, int a_iValue) { return dbpresets::ValidatePreset(this, a_iWindow, a_iValue); }
