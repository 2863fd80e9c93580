/*
 * Decides which of the four cameras scan in each window. FixDefault settles which cameras the
 * model has, Validate refuses a set that leaves the document without a camera it needs, and
 * FixCurrent reacts to a change of paper source, input document, sleeve or colour content. The
 * reaction is made from each bin's own setting, so the helpers that touch both sides are called
 * for front or rear bins only. They store into the camera settings directly, whereas Folded goes
 * through the database.
 */
#include "db/id/db_id_cameraenable.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace {

const int kOn = DB_ID_CAMERAENABLE_ENUM_TRUE;
const int kOff = DB_ID_CAMERAENABLE_ENUM_FALSE;

// Which cameras are on in at least one window.
struct Anywhere {
  bool cf, bf, cr, br;
  bool Front() const { return cf || bf; }
  bool Rear() const { return cr || br; }
};

Anywhere ComputeAnywhere() {
  return {dbrule::CameraOnInAnyWindow(DB_BIN_COLOR_FRONT), dbrule::CameraOnInAnyWindow(DB_BIN_BITONAL_FRONT),
          dbrule::CameraOnInAnyWindow(DB_BIN_COLOR_REAR), dbrule::CameraOnInAnyWindow(DB_BIN_BITONAL_REAR)};
}

void Store(CDbDatum* a_pdbdatum, int a_iValue) {
  if (a_pdbdatum) a_pdbdatum->SetCurrentLong(a_iValue);
}

void SwitchInEveryWindow(int a_edbbin, int a_iValue) {
  for (int w = 0; w < CDbDatum::GetWindowCount(); w++) Store(dbrule::Camera(w, a_edbbin), a_iValue);
}

// Both cameras must exist and be defined; otherwise OneSide leaves this kind alone in the window.
bool BothTakePart(int a_iWindow, int a_edbbin, int a_edbbinOther) {
  CDbDatum* own = dbrule::Camera(a_iWindow, a_edbbin);
  CDbDatum* other = dbrule::Camera(a_iWindow, a_edbbinOther);
  return own && other && own->GetAccess() != DB_ACCESS_UNDEFINED && other->GetAccess() != DB_ACCESS_UNDEFINED;
}

// Two-sided: wherever this kind of camera is on on either side, both sides
// are switched on.
void BothSides(int a_edbbin) {
  int other = CDatabase::GetBinOtherSide((EDBBIN)a_edbbin);
  for (int w = 0; w < CDbDatum::GetWindowCount(); w++) {
    // With colour front on in window 0 only, colour rear goes on there too, and window 1 stays
    // off.
    if (!dbrule::CameraOn(w, a_edbbin) && !dbrule::CameraOn(w, other)) continue;
    Store(dbrule::Camera(w, a_edbbin), kOn);
    Store(dbrule::Camera(w, other), kOn);
  }
}

// One side only: the kept side's camera of this kind takes over where the
// kind was on (unless the kept side already has a camera on somewhere) and
// the other side's camera goes off.
void OneSide(int a_edbbin, bool a_blKeptSideHasCamera, bool a_blSleeve) {
  int other = CDatabase::GetBinOtherSide((EDBBIN)a_edbbin);
  // A one-sided sleeve gives way to a two-sided input document: no camera is switched then.
  if (a_blSleeve) {
    CDatabase* database = dbrule::Db();
    CDbDatum* input = database ? database->Find(DB_ID_INPUTDOCUMENT) : nullptr;
    if (input && input->GetCurrentLong() == DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED) return;
  }
  for (int w = 0; w < CDbDatum::GetWindowCount(); w++) {
    if (!BothTakePart(w, a_edbbin, other)) continue;
    if (!dbrule::CameraOn(w, a_edbbin) && !dbrule::CameraOn(w, other)) continue;
    // With colour rear on and no front camera on anywhere, keeping the front puts colour front on
    // and colour rear off; had bitonal front been on, colour rear would just go off.
    if (!a_blKeptSideHasCamera) Store(dbrule::Camera(w, a_edbbin), kOn);
    Store(dbrule::Camera(w, other), kOff);
  }
}

// A folded sleeve scans one image kind on both sides: the kind of the
// current image format, set through the validated set of the current window.
void Folded() {
  CDatabase* database = dbrule::Db();
  if (!database) return;
  int format = dbrule::Current(DB_ID_IMAGEFORMAT);
  if (format != DB_ID_IMAGEFORMAT_ENUM_BW) {
    // The wanted cameras go on before the others go off, because Validate refuses a set with no
    // camera on or, for two-sided input, with an empty side.
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT, kOn);
    database->SetCurrentLongFromIdBin(DB_ID_IMAGEFORMAT, DB_BIN_COLOR_FRONT, format);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR, kOn);
    database->SetCurrentLongFromIdBin(DB_ID_IMAGEFORMAT, DB_BIN_COLOR_REAR, format);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, kOff);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_REAR, kOff);
    database->SetCurrentLongFromId(DB_ID_WINDOWBIN, 2, false);
  } else {
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT, kOn);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_BITONAL_REAR, kOn);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_COLOR_FRONT, kOff);
    database->SetCurrentLongFromIdBin(DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR, kOff);
    database->SetCurrentLongFromId(DB_ID_WINDOWBIN, 0, false);
  }
}

}  // namespace

// Answers false for any two values, equal ones included.
bool CCAMERAENABLE::Compare(long, long) { return false; }

// Judges the camera set as it would be with a_iValue stored. The set is checked for window 0 only;
// elsewhere the base check decides alone.
EOSSTS CCAMERAENABLE::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = CDbEnum::Validate(a_iWindow, a_iValue);
  if (result != OS_STS_SUCCESS || a_iWindow != 0) return result;
  CDatabase* database = dbrule::Db();
  if (!database) return result;
  bool on[DB_BIN_LAST] = {};
  for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
    int value = kOff;
    if (dbrule::SupportedInBin(DB_ID_CAMERAENABLE, bin))
      value = dbrule::CurrentInBin(DB_ID_CAMERAENABLE, (EDBBIN)bin);
    // With two-sided input and just the two bitonal cameras on, a request to switch bitonal rear
    // off gives front true and rear false, hence BADARGUMENT unless ForceAllowRearOnly is set.
    if (bin == GetBin()) value = a_iValue;
    on[bin] = value == kOn;
  }
  bool front = on[DB_BIN_BITONAL_FRONT] || on[DB_BIN_COLOR_FRONT];
  bool rear = on[DB_BIN_BITONAL_REAR] || on[DB_BIN_COLOR_REAR];
  // During a profile load an empty set passes here, but two-sided input still refuses it below
  // unless ForceAllowRearOnly is set.
  if (!front && !rear && !CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return (EOSSTS)DB_STS_BADARGUMENT;
  if (dbrule::CfgNumber("ForceAllowRearOnly") != 0) return OS_STS_SUCCESS;
  if (dbrule::Current(DB_ID_INPUTDOCUMENT) != DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED)
    return OS_STS_SUCCESS;
  return (front && rear) ? OS_STS_SUCCESS : (EOSSTS)DB_STS_BADARGUMENT;
}

// The flatbed has no rear side.
EOSSTS CCAMERAENABLE::FixAccess() {
  if (!dbrule::IsRearBin(GetBin())) return OS_STS_SUCCESS;
  CDatabase* database = dbrule::Db();
  bool flatbed = database && dbrule::Current(DB_ID_PAPERSOURCE) == DB_ID_PAPERSOURCE_ENUM_FLATBED;
  SetAccess(flatbed ? DB_ACCESS_DISABLED : DB_ACCESS_READWRITE);
  return OS_STS_SUCCESS;
}

EOSSTS CCAMERAENABLE::FixDefault() {
  bool bitonal = dbrule::ConfigEnumExists("imageformat", "bw");
  // Grey counts as the colour kind, so a model with grey but no colour format keeps its colour
  // bins.
  bool color = dbrule::ConfigEnumExists("imageformat", "rgb_24") || dbrule::ConfigEnumExists("imageformat", "gray_8");
  bool bitonalBin = GetBin() == DB_BIN_BITONAL_FRONT || GetBin() == DB_BIN_BITONAL_REAR;
  bool ownKind = bitonalBin ? bitonal : color;
  bool otherKind = bitonalBin ? color : bitonal;
  // A model with a single kind gets that kind's cameras on by default; with both kinds the
  // existing default stands.
  if (!ownKind) {
    SetAccess(DB_ACCESS_UNDEFINED);
    SetDefaultLong(kOff);
    FixDefaultReset();
  } else if (!otherKind) {
    SetDefaultLong(kOn);
    FixDefaultReset();
  }
  // Comes after the kind rules so that a one-sided model's rear camera ends undefined and off even
  // if they just switched it on.
  if (dbrule::IsRearBin(GetBin()) && !dbrule::HasKey("duplex")) {
    SetAccess(DB_ACCESS_UNDEFINED);
    SetDefaultLong(kOff);
    FixDefaultReset();
  }
  dbrule::SpreadToWindows(GetId(), GetBin(), kOff);
  return CDbEnum::FixDefault();
}

EOSSTS CCAMERAENABLE::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified || WasModified() || CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) return OS_STS_SUCCESS;
  Anywhere anywhere = ComputeAnywhere();
  int value = CDbDatum::GetModifiedLong();
  int bin = GetBin();
  bool front = dbrule::IsFrontBin(bin);
  switch (modified->GetId()) {
    case DB_ID_PAPERSOURCE:
      if (value == DB_ID_PAPERSOURCE_ENUM_FLATBED) {
        // Rear cameras hand over to front ones of the same kind in window 0. The first front pass
        // moves both kinds, and it must run before the rear passes clear their cameras, or nothing
        // is left to carry over.
        if (front && !anywhere.Front()) {
          if (anywhere.cr) Store(dbrule::Camera(0, DB_BIN_COLOR_FRONT), kOn);
          if (anywhere.br) Store(dbrule::Camera(0, DB_BIN_BITONAL_FRONT), kOn);
        } else if (!front) {
          SetCurrentLong(kOff);
          SetAccess(DB_ACCESS_DISABLED);
        }
      } else if (!front) {
        SetAccess(DB_ACCESS_READWRITE);
      }
      break;
    case DB_ID_INPUTDOCUMENT:
      if (value == DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED) {
        if (front) BothSides(bin);
      } else if (value == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT) {
        // OneSide keeps the side of the bin it is given, so front-only input acts in the front
        // passes and rear-only input in the rear ones.
        if (front) OneSide(bin, anywhere.Front(), false);
      } else if (value == DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR) {
        if (!front) OneSide(bin, anywhere.Rear(), false);
      } else {
        OSLOG(OS_LOG_PROGRAM, "Unrecognized value...%d", value);
      }
      break;
    case DB_ID_SLEEVEDOCUMENT:
      switch (value) {
        case DB_ID_SLEEVEDOCUMENT_ENUM_NONE: break;
        case DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED:
        case DB_ID_SLEEVEDOCUMENT_ENUM_TWOSIDED:
          if (front) BothSides(bin);
          if (value == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED) Folded();
          break;
        case DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDFRONT:
          if (front) OneSide(bin, anywhere.Front(), true);
          break;
        case DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDREAR:
          if (!front) OneSide(bin, anywhere.Rear(), true);
          break;
        default: OSLOG(OS_LOG_PROGRAM, "Unrecognized value...%d", value); break;
      }
      break;
    case DB_ID_AUTOCOLORCONTENT: {
      if (value == DB_ID_AUTOCOLORCONTENT_ENUM_NONE) break;
      int changedBin = modified->GetBin();
      // A change in a front bin leaves the rear cameras alone, and the reverse.
      if (changedBin != bin && changedBin != CDatabase::GetBinSameSide((EDBBIN)bin)) break;
      // The test spans all windows: colour front on in window 0 and bitonal front in window 1 are
      // enough to switch bitonal front off everywhere.
      if (front && anywhere.bf && anywhere.cf) SwitchInEveryWindow(DB_BIN_BITONAL_FRONT, kOff);
      if (!front && anywhere.br && anywhere.cr) SwitchInEveryWindow(DB_BIN_BITONAL_REAR, kOff);
      break;
    }
    default: break;
  }
  return OS_STS_SUCCESS;
}
