/*
 * Derives the sides to scan from the cameras, the paper source and the sleeve, and passes the
 * outcome on to the print settings. FixDefault starts from the cameras of window 0. FixCurrent
 * then handles one modified setting at a time, its own change included, which opens or locks
 * printing on each side.
 */
#include "db/id/db_id_inputdocument.h"

#include "db/id/rule/db_rule.h"

namespace {

// The input document the cameras of window 0 scan: both sides, the front
// only, the rear only; the front when none is on.
int FromCameras() {
  bool front = dbrule::CameraOn(0, DB_BIN_BITONAL_FRONT) || dbrule::CameraOn(0, DB_BIN_COLOR_FRONT);
  bool rear = dbrule::CameraOn(0, DB_BIN_BITONAL_REAR) || dbrule::CameraOn(0, DB_BIN_COLOR_REAR);
  if (front && rear) return DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED;
  if (rear) return DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR;
  return DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT;
}

void SetPrintAccess(EDBID a_edbid, bool a_blReadWrite) {
  CDbDatum* print = CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE);
  // A print setting that is undefined stays so; giving it an access here would make it appear.
  if (print && print->GetAccess() != DB_ACCESS_UNDEFINED)
    print->SetAccess(a_blReadWrite ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
}

}  // namespace

EOSSTS CINPUTDOCUMENT::FixDefault() {
  // Without the duplex key both entries that read the rear are dropped.
  if (!dbrule::HasKey("duplex")) {
    DeleteDefaultItem(DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED);
    DeleteDefaultItem(DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR);
  }
  SetDefaultLong(FromCameras());
  FixDefaultReset();
  return CDbEnum::FixDefault();
}

EOSSTS CINPUTDOCUMENT::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_CAMERAENABLE:
      // A list with a single entry, as on the flatbed, leaves no choice, so the cameras are not
      // followed.
      if (GetCurrentItemCount() != 1) SetCurrentLong(FromCameras());
      break;
    case DB_ID_PAPERSOURCE: {
      // The value is read before the list is emptied, so that it can be set again once the default
      // entries are back.
      int kept = GetCurrentLong();
      DeleteAllCurrentItems();
      if (value == DB_ID_PAPERSOURCE_ENUM_FLATBED) {
        AddCurrentItem(DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT);
        SetCurrentLong(DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT);
      } else {
        for (int i = 0; i < GetDefaultItemCount(); i++) AddCurrentItem(GetDefaultItem(i));
        SetCurrentLong(kept);
      }
      break;
    }
    case DB_ID_SLEEVEDOCUMENT: {
      int current = GetCurrentLong();
      // Stays 0 for other sleeve values, such as none, and the document is then left unchanged.
      int wanted = 0;
      if (value == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED || value == DB_ID_SLEEVEDOCUMENT_ENUM_TWOSIDED)
        wanted = DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED;
      else if (value == DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDFRONT)
        wanted = DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT;
      else if (value == DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDREAR)
        wanted = DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR;
      // A one-sided sleeve leaves a two-sided document alone.
      bool keep = current == wanted || (wanted != DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED &&
                                        current == DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED);
      // With one-sided front current, a rear sleeve moves the value to the rear. On the flatbed
      // the list lacks that entry, so the value stays.
      if (wanted && !keep && HasCurrentItem(wanted)) SetCurrentLong(wanted);
      break;
    }
    case DB_ID_INPUTDOCUMENT:
      if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) break;
      // A front-only document locks printing on the rear, a rear-only one locks the front, and a
      // two-sided one opens both.
      SetPrintAccess(DB_ID_PRINTONIMAGEFRONT, value != DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR);
      SetPrintAccess(DB_ID_PRINTONIMAGEREAR, value != DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT);
      break;
    default: break;
  }
  return OS_STS_SUCCESS;
}
