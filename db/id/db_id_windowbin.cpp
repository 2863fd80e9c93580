#include "db/id/db_id_windowbin.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace {

const int kWindowBinLast = 43;

// The windows the model scans: the default list of the window setting.
int WindowCount() {
  CDatabase* database = dbrule::Db();
  return database ? database->EnumGetDefaultItemCount(database->Find(DB_ID_WINDOW)) : 0;
}

}  // namespace

bool IsFront(EDBID_WINDOWBIN a_edbidwindowbin) {
  return a_edbidwindowbin >= 0 && a_edbidwindowbin <= kWindowBinLast - 1 && a_edbidwindowbin % 2 == 0;
}

EDBID_WINDOWBIN GetOppositeSide(EDBID_WINDOWBIN a_edbidwindowbin) {
  if (a_edbidwindowbin < 0 || a_edbidwindowbin > kWindowBinLast) return -1;
  return a_edbidwindowbin ^ 1;
}

void OrderWindowCamera(CWINDOWBIN* a_pcwindowbin) {
  if (!a_pcwindowbin || a_pcwindowbin->GetCurrentItemCount() == 0) return;
  int current = a_pcwindowbin->GetCurrentLong();
  if (current == a_pcwindowbin->GetCurrentItem(0) || current < 0 || current > kWindowBinLast) return;
  EDBID_WINDOW window = 0;
  EDBBIN bin = DB_BIN_BITONAL_FRONT;
  CDatabase::DecomposeWindowBin(current, &window, &bin);
  static const int kColorFirst[] = {2, 0, 3, 1};
  static const int kBitonalFirst[] = {0, 2, 1, 3};
  const int* order = dbrule::IsColorBin(bin) ? kColorFirst : kBitonalFirst;
  int windows = WindowCount();
  a_pcwindowbin->DeleteAllCurrentItems();
  for (int w = 0; w < windows; w++)
    for (int i = 0; i < 4; i++)
      if (a_pcwindowbin->HasDefaultItem(w * 4 + order[i])) a_pcwindowbin->AddCurrentItem(w * 4 + order[i]);
}

EOSSTS CWINDOWBIN::FixDefault() {
  bool bitonal = dbrule::ConfigEnumExists("imageformat", "bw");
  bool color = dbrule::ConfigEnumExists("imageformat", "rgb_24");
  bool duplex = dbrule::HasKey("duplex");
  int windows = WindowCount();
  for (int w = 0; w < windows; w++) {
    if (!bitonal) DeleteDefaultItem(w * 4);
    if (!color) DeleteDefaultItem(w * 4 + 2);
    if (!bitonal || !duplex) DeleteDefaultItem(w * 4 + 1);
    if (!color || !duplex) DeleteDefaultItem(w * 4 + 3);
  }
  CDbEnum* container = NewProfileContainer();
  if (!container) {
    OSLOG(OS_LOG_PROGRAM, "OsMemNew failed...");
    return OS_STS_FAIL;
  }
  int defaultValue = CDbDatum::DbDatumFind(0, GetId(), GetBin())->GetDefaultLong();
  container->InitEnumLong(GetId(), GetBin(), GetAccess(), GetDeviceData(), defaultValue, defaultValue);
  FixDefaultReset();
  return CDbEnum::FixDefault();
}

namespace {

// Moves a current camera that is on the unwanted side to the other side.
// A value outside the table (only a forced store can leave one) has no
// other side and stays, as a bad value does when it is chosen.
void KeepSide(CDbDatum* a_pdbdatum, bool a_blKeepFront) {
  int current = a_pdbdatum->GetCurrentLong();
  int opposite = GetOppositeSide(current);
  if (IsFront(current) == a_blKeepFront) return;
  if (opposite < 0) {
    OSLOG(OS_LOG_ERROR, "trouble...windowbin %d has no other side", current);
    return;
  }
  a_pdbdatum->SetCurrentLong(opposite);
}

// Whether the input document lets a one-sided sleeve move the camera: not
// when there is none or it is two-sided.
bool InputDocumentIsOneSided() {
  CDatabase* database = dbrule::Db();
  CDbDatum* input = database ? database->Find(DB_ID_INPUTDOCUMENT) : nullptr;
  return input && input->GetCurrentLong() != DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED;
}

EOSSTS Unexpected(CDbDatum* a_pdbdatum, int a_iValue) {
  OSLOG(OS_LOG_ERROR, "Unexpected %s: %d", dbrule::NameOf(a_pdbdatum), a_iValue);
  return OS_STS_FAIL;
}

}  // namespace

EOSSTS CWINDOWBIN::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  int value = CDbDatum::GetModifiedLong();
  switch (modified->GetId()) {
    case DB_ID_SLEEVEDOCUMENT:
      switch (value) {
        case DB_ID_SLEEVEDOCUMENT_ENUM_NONE: break;
        case DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED:
        case DB_ID_SLEEVEDOCUMENT_ENUM_TWOSIDED: KeepSide(this, true); break;
        case DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDFRONT:
          if (InputDocumentIsOneSided()) KeepSide(this, true);
          break;
        case DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDREAR:
          if (InputDocumentIsOneSided()) KeepSide(this, false);
          break;
        default: return Unexpected(modified, value);
      }
      break;
    case DB_ID_INPUTDOCUMENT:
      switch (value) {
        case DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED:
        case DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT: KeepSide(this, true); break;
        case DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR: KeepSide(this, false); break;
        default: return Unexpected(modified, value);
      }
      break;
    case DB_ID_WINDOWBIN: {
      CDatabase* database = dbrule::Db();
      if (database) database->CompareProfileContainer(this);
      break;
    }
    case DB_ID_WINDOW: {
      // A window or camera out of range would store a window-bin past the
      // end of the list, which every reader then indexes with: keep the
      // value.
      int current = GetCurrentLong();
      if (value < 0 || value >= DB_WINDOW_COUNT || current < 0 || current > kWindowBinLast) {
        OSLOG(OS_LOG_PROGRAM, "trouble...window %d windowbin %d", value, current);
        break;
      }
      SetCurrentLong(value * 4 + current % 4);
      break;
    }
    default: break;
  }
  return OS_STS_SUCCESS;
}
