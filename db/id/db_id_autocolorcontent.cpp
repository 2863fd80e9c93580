/*
 * Switches colour detection off when a change to another setting brings colour and bitonal images
 * together, and picks the word the device gets. FixCurrent looks at the one setting that was
 * modified, takes a snapshot of the cameras that are on, and passes it to CameraEnabled or Sides,
 * which call SetNone on a conflict. MakeXml does not use that snapshot; it reads the settings
 * again for its own window.
 */
#include "db/id/db_id_autocolorcontent.h"

#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

using namespace dbrule;

CAUTOCOLORCONTENT::Cameras CAUTOCOLORCONTENT::CamerasOn() {
  Cameras on;
  // A camera counts as on if any window uses it, so colour in one window and bitonal in another
  // already conflict.
  on.blBitonalFront = dbrule::CameraOnInAnyWindow(DB_BIN_BITONAL_FRONT);
  on.blBitonalRear = dbrule::CameraOnInAnyWindow(DB_BIN_BITONAL_REAR);
  on.blColorFront = dbrule::CameraOnInAnyWindow(DB_BIN_COLOR_FRONT);
  on.blColorRear = dbrule::CameraOnInAnyWindow(DB_BIN_COLOR_REAR);
  return on;
}

void CAUTOCOLORCONTENT::SetNone() { SetCurrentLong(DB_ID_AUTOCOLORCONTENT_ENUM_NONE); }

// A camera switched on beside the other image kind of its side.
void CAUTOCOLORCONTENT::CameraEnabled(int a_iBin, const Cameras& a_on) {
  switch (a_iBin) {
    case DB_BIN_BITONAL_FRONT:
      if (a_on.blColorFront) SetNone();
      break;
    case DB_BIN_BITONAL_REAR:
      if (a_on.blColorRear) SetNone();
      break;
    case DB_BIN_COLOR_FRONT:
      if (a_on.blBitonalFront) SetNone();
      break;
    case DB_BIN_COLOR_REAR:
      if (a_on.blBitonalRear) SetNone();
      break;
    default:
      OSLOG(OS_LOG_PROGRAM, "Unrecognized value...");
      break;
  }
}

// The sides scanned (1 both, 2 front, 3 rear): where both image kinds are
// on, detection is switched off for the sides scanned.
void CAUTOCOLORCONTENT::Sides(CDbDatum* a_pdbdatumChanged, int a_iSides, const Cameras& a_on, bool a_blFront) {
  // Any colour camera together with any bitonal one counts here, whichever sides they are on.
  bool both = (a_on.blColorFront || a_on.blColorRear) && (a_on.blBitonalFront || a_on.blBitonalRear);
  switch (a_iSides) {
    case DB_ID_INPUTDOCUMENT_ENUM_TWOSIDED:
      break;
    case DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDFRONT:
      // In a one-sided scan only the setting of the scanned side is switched off; the other side
      // keeps its value.
      both = both && a_blFront;
      break;
    case DB_ID_INPUTDOCUMENT_ENUM_ONESIDEDREAR:
      both = both && !a_blFront;
      break;
    default:
      OSLOG(OS_LOG_ERROR, "Unexpected %s: %d", a_pdbdatumChanged->GetName(), a_iSides);
      return;
  }
  if (both) SetNone();
}

EOSSTS CAUTOCOLORCONTENT::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  int bin = GetBin();
  // Bins that are not cameras have no part in these rules.
  if (!modified || !IsCameraBin(bin)) return OS_STS_SUCCESS;
  int twin = CDbDatum::GetBinSameSide(bin);
  int value = CDbDatum::GetModifiedLong();
  Cameras on = CamerasOn();
  bool front = IsFrontBin(bin);
  switch (modified->GetId()) {
    case DB_ID_AUTOCOLORCONTENT:
      if (modified->GetBin() == twin) SetCurrentLong(value);
      break;
    case DB_ID_CAMERAENABLE:
      // Only a camera being switched on, on this setting's own side, can create a conflict here.
      if (value == DB_ID_CAMERAENABLE_ENUM_TRUE && (modified->GetBin() == bin || modified->GetBin() == twin))
        CameraEnabled(modified->GetBin(), on);
      break;
    case DB_ID_INPUTDOCUMENT:
      Sides(modified, value, on, front);
      break;
    case DB_ID_PAPERSOURCE:
      // Choosing the flatbed affects the front setting alone, and only when neither front camera
      // is on.
      if (value == DB_ID_PAPERSOURCE_ENUM_FLATBED && front && !on.blColorFront && !on.blBitonalFront) SetNone();
      break;
    // Sides expects the numbering of the input document, which lies two lower than the sleeve's: a
    // sleeve value of 4 arrives there as 2, front only.
    case DB_ID_SLEEVEDOCUMENT:
      if (value == DB_ID_SLEEVEDOCUMENT_ENUM_FOLDED)
        SetNone();
      else if (value >= DB_ID_SLEEVEDOCUMENT_ENUM_TWOSIDED && value <= DB_ID_SLEEVEDOCUMENT_ENUM_ONESIDEDREAR)
        Sides(modified, value - 2, on, front);
      else if (value != DB_ID_SLEEVEDOCUMENT_ENUM_NONE)
        OSLOG(OS_LOG_ERROR, "Unexpected %s: %d", modified->GetName(), value);
      break;
    case DB_ID_TOGGLEPATCH:
      if (value != 1) SetNone();
      break;
    default:
      break;
  }
  return OS_STS_SUCCESS;
}

void CAUTOCOLORCONTENT::MakeXml(long a_lValue, unsigned int a_edbdevicedata) {
  const char* word = "on";
  int window = GetWindow();
  int twin = CDbDatum::GetBinSameSide(GetBin());
  // The order sets the priority: "off" wins over "learn", and "learn" over "detectonly", which is
  // sent when both cameras of the side are on in this window.
  if (a_lValue == DB_ID_AUTOCOLORCONTENT_ENUM_NONE || Read(DB_ID_PREVIEWMODE, DB_BIN_MACHINE) == 2)
    word = "off";
  else if (Read(DB_ID_ACDLEARNMODE, DB_BIN_MACHINE, window) == DB_ID_ACDLEARNMODE_ENUM_TRUE)
    word = "learn";
  else if (dbrule::CameraOn(window, GetBin()) && dbrule::CameraOn(window, twin))
    word = "detectonly";
  // The word is passed as a pointer cast to long; being a string literal, it stays valid after the
  // call.
  CDbDatum::MakeXml((long)word, a_edbdevicedata, "autocolordetect");
}
