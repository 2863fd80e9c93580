/*
 * Decides whether the quarter turn can be offered by swapping the frame's width and height and
 * asking the database whether the result fits the physical area. Access follows changes to the
 * frame, the cropping mode and the machine's size; validation tests the frame again for the one
 * value that needs it.
 */
#include "db/id/db_id_orientation.h"

#include "db/id/rule/db_rule.h"

using namespace dbrule;

namespace {

// The range minimum of a frame setting, which only window 0 holds.
int FrameMin(EDBID a_edbid, int a_iBin) {
  // A setting that is not found, or is not a range, counts as having a minimum of 0.
  CDbDatum* datum = CDbDatum::DbDatumFind(0, a_edbid, a_iBin);
  if (!datum || datum->GetContainerType() != DB_CONTAINERTYPE_RANGE) return 0;
  return static_cast<CDbRange*>(datum)->GetMin();
}

}  // namespace

CORIENTATION::Frame CORIENTATION::ReadFrame(int a_iWindow, int a_iBin) {
  Frame frame;
  frame.iX = Read(DB_ID_FRAMEXOFFSET, a_iBin, a_iWindow);
  frame.iY = Read(DB_ID_FRAMEYOFFSET, a_iBin, a_iWindow);
  frame.iWidth = Read(DB_ID_FRAMEWIDTH, a_iBin, a_iWindow);
  frame.iHeight = Read(DB_ID_FRAMEHEIGHT, a_iBin, a_iWindow);
  frame.iAngle = Read(DB_ID_IMAGESKEWANGLE, a_iBin, a_iWindow);
  return frame;
}

// Read-write while the frame of that window and bin, turned a quarter,
// fits the scanner's area; the cropping mode decides where a turned frame
// starts.
EDBACCESS CORIENTATION::TurnedAccess(int a_iWindow, int a_iBin) {
  Frame frame = ReadFrame(a_iWindow, a_iBin);
  int turnedY;
  switch (Read(DB_ID_CROPPINGMODE, a_iBin, a_iWindow)) {
    case DB_ID_CROPPINGMODE_ENUM_FIXED:
    case DB_ID_CROPPINGMODE_ENUM_LONGPAPER:
      turnedY = 0;
      break;
    case DB_ID_CROPPINGMODE_ENUM_RELATIVE:
    case DB_ID_CROPPINGMODE_ENUM_PHOTOINROI:
      turnedY = frame.iX;
      break;
    default:
      // In any other cropping mode the turn is disabled whatever the frame.
      return DB_ACCESS_READWRITEDISABLED;
  }
  int minimum = FrameMin(DB_ID_FRAMEWIDTH, a_iBin);
  // The old y offset becomes x, and the extents swap. With x 100, y 200, width 2000 and height
  // 3000, a relative frame is tested as 200, 100, 3000, 2000; a fixed one as 200, 0, 3000, 2000.
  bool fits =
      Db()->IsValidFrame(frame.iY, turnedY, frame.iHeight, frame.iWidth, frame.iAngle, minimum, minimum,
                         Read(DB_ID_PHYSICALWIDTH, DB_BIN_MACHINE), Read(DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE));
  return fits ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED;
}

EOSSTS CORIENTATION::Validate(int a_iWindow, int a_iValue) {
  EOSSTS result = CDbEnum::Validate(a_iWindow, a_iValue);
  // Only ROT270 is measured against the frame; other values stand on the base check alone.
  if (result != OS_STS_SUCCESS || a_iValue != DB_ID_ORIENTATION_ENUM_ROT270) return result;
  int bin = GetBin();
  Frame frame = ReadFrame(a_iWindow, bin);
  bool fits =
      Db()->IsValidFrame(frame.iX, frame.iY, frame.iHeight, frame.iWidth, frame.iAngle, FrameMin(DB_ID_FRAMEWIDTH, bin),
                         FrameMin(DB_ID_FRAMEHEIGHT, bin), Read(DB_ID_PHYSICALWIDTH, DB_BIN_MACHINE),
                         Read(DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE));
  return fits ? OS_STS_SUCCESS : (EOSSTS)DB_STS_NOTAVAILABLE;
}

EOSSTS CORIENTATION::FixAccess() {
  SetAccess(TurnedAccess(GetWindow(), GetBin()));
  return OS_STS_SUCCESS;
}

EOSSTS CORIENTATION::FixCurrent() {
  CDbDatum* modified = CDbDatum::GetModified();
  if (!modified) return OS_STS_SUCCESS;
  int bin = GetBin();
  switch (modified->GetId()) {
    case DB_ID_FRAMEHEIGHT:
    case DB_ID_FRAMEWIDTH:
    case DB_ID_FRAMEYOFFSET:
    case DB_ID_IMAGESKEWANGLE:
      // Frame settings belong to a bin, so a change in another bin is ignored.
      if (modified->GetBin() == bin) FixAccess();
      break;
    // Settings of the whole machine: they concern every bin.
    case DB_ID_PHYSICALHEIGHTADJUST:
    case DB_ID_PHYSICALWIDTH:
    case DB_ID_SUPPORTEDSIZES:
      FixAccess();
      break;
    case DB_ID_CROPPINGMODE: {
      // The previous value is tested too, so leaving long paper counts as much as entering it.
      bool longPaper = modified->GetCurrentLong() == DB_ID_CROPPINGMODE_ENUM_LONGPAPER ||
                       modified->GetPreviousLong() == DB_ID_CROPPINGMODE_ENUM_LONGPAPER;
      // A long paper change reaches the other bins as well, and access is then worked out from the
      // frame of the window and bin that changed.
      if (modified->GetBin() == bin || longPaper) SetAccess(TurnedAccess(modified->GetWindow(), modified->GetBin()));
      break;
    }
    default:
      break;
  }
  return OS_STS_SUCCESS;
}
