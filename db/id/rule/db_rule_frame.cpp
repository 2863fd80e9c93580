/*
 * Works out default, access, current value, validity and device value for the frame settings,
 * branching on the id where they differ. FixDefault takes the bounds from the model's sheet and
 * the value from the default preset. FixCurrent looks at the one datum changed in the pass and
 * hands it to the matching reaction, where preset sizes go through TakePreset. Only the height and
 * the y offset follow the adjusted sheet height, through FitSheetHeight.
 */
#include "db/id/rule/db_rule_frame.h"

#include "db/id/rule/db_rule_cropping.h"
#include "db/id/rule/db_rule_presets.h"
#include "db/id/rule/db_rule.h"
#include "os/os_coslog.h"

namespace dbrule::frame {

namespace {

const int kLongPaper = DB_ID_CROPPINGMODE_ENUM_LONGPAPER;

bool IsHeight(CDbDatum* a_pdbdatum) { return a_pdbdatum->GetId() == DB_ID_FRAMEHEIGHT; }
bool IsYOffset(CDbDatum* a_pdbdatum) { return a_pdbdatum->GetId() == DB_ID_FRAMEYOFFSET; }
bool FollowsSheetHeight(CDbDatum* a_pdbdatum) { return IsHeight(a_pdbdatum) || IsYOffset(a_pdbdatum); }

// Machine-wide settings are read in window 0 of the machine bin, whatever window and bin the frame
// belongs to.
int Machine(EDBID a_edbid) { return dbrule::Read(CDbDatum::DbDatumFind(0, a_edbid, DB_BIN_MACHINE)); }

// The size a preset gives this frame side, centred as the mode asks, within
// the running sheet limits.
int PresetSize(CDatabase* a_pdatabase, CDbDatum* a_pdbdatum, int a_iPreset, int a_iMode) {
  return a_pdatabase->Convert1200FromSupportedSizes(a_iPreset, a_pdatabase->IsCroppingBoxAlignmentCenter(a_iMode) != 0,
                                                    Machine(DB_ID_PHYSICALWIDTH),
                                                    Machine(DB_ID_PHYSICALHEIGHTADJUST), a_pdbdatum->GetId());
}

// A frame side takes a preset's size; a preset without a size (one that
// slipped past validation, as a profile's forced value can) keeps the
// frame rather than storing a width or height of 0 below its minimum.
void TakePreset(CDatabase* a_pdatabase, CDbDatum* a_pdbdatumFrame, int a_iPreset, int a_iMode) {
  if (!dbrule::presets::HasSize(a_iPreset)) {
    OSLOG(OS_LOG_ERROR, "db>>> frame kept, preset has no size...%d", a_iPreset);
    return;
  }
  a_pdbdatumFrame->SetCurrentLong(PresetSize(a_pdatabase, a_pdbdatumFrame, a_iPreset, a_iMode));
}

// Does nothing for the width and the x offset, so callers may pass any frame setting.
void FitSheetHeight(CDbRange* a_pdbrange, bool a_blLowerOnly) {
  if (FollowsSheetHeight(a_pdbrange) && dbrule::Db())
    dbrule::Db()->FixRangeFromPhysicalHeightAdjust(a_pdbrange, a_blLowerOnly);
}

// A cropping mode chosen: the frame follows the window's or the machine's
// preset, or under long paper the frame of the bin it was chosen in.
void CroppingModeChosen(CDatabase* a_pdatabase, CDbRange* a_pdbrange, CDbDatum* a_pdbdatumMode) {
  int mode = a_pdbdatumMode->GetCurrentLong();
  if (!dbrule::presets::BoxAllowed(mode)) {
    // Where the mode allows no box, only the access changes; the frame value stays as it was.
    a_pdbrange->SetAccess(DB_ACCESS_READWRITEDISABLED);
  } else {
    a_pdbrange->SetAccess(DB_ACCESS_READWRITE);
    int windowSize = dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatumMode, DB_ID_WINDOWSIZE));
    int machine = Machine(DB_ID_SUPPORTEDSIZES);
    // The window's own preset wins over the machine's, and counts only if the model supports
    // window sizes. The long paper branch is reached only when neither gives a preset.
    if (a_pdatabase->IsIdSupported(DB_ID_WINDOWSIZE) && windowSize != dbrule::presets::kNone) {
      TakePreset(a_pdatabase, a_pdbrange, windowSize, mode);
    } else if (machine != dbrule::presets::kNone) {
      TakePreset(a_pdatabase, a_pdbrange, machine, mode);
    } else if (mode == kLongPaper) {
      // Under long paper the y offset is 0; the other settings copy the value from the window and
      // bin where the mode was chosen.
      a_pdbrange->SetCurrentLong(IsYOffset(a_pdbrange)
                                     ? 0
                                     : dbrule::Read(dbrule::presets::InWindowOf(a_pdbdatumMode, a_pdbrange->GetId())));
    }
  }
  // This has to come last, because it overrides the read-write access an allowed mode has just
  // set.
  if (!dbrule::presets::CustomSizesAllowed()) a_pdbrange->SetAccess(DB_ACCESS_READWRITEDISABLED);
}

// The frame side itself changed in some window and bin.
void SideChanged(CDbRange* a_pdbrange, CDbDatum* a_pdbdatumChanged) {
  // The changed datum has the same id as this one but may belong to another bin, so both the bins
  // and the changed datum's cropping mode matter.
  bool sameBin = a_pdbdatumChanged->GetBin() == a_pdbrange->GetBin();
  bool longPaper = dbrule::cropping::ModeOf(a_pdbdatumChanged) == kLongPaper;
  if (IsYOffset(a_pdbrange)) {
    // Under long paper a y offset goes back to 0 whichever bin was changed, even its own.
    if (longPaper) a_pdbrange->SetCurrentLong(0);
    if (sameBin) FitSheetHeight(a_pdbrange, true);
    return;
  }
  // Bins share one frame under long paper, so a new width of 5000 in another bin becomes 5000 here
  // too. In other modes the bins keep separate frames.
  if (!sameBin && longPaper) a_pdbrange->SetCurrentLong(a_pdbdatumChanged->GetCurrentLong());
  if (sameBin && IsHeight(a_pdbrange)) FitSheetHeight(a_pdbrange, true);
}

}  // namespace

EOSSTS FixDefault(CDbRange* a_pdbrange) {
  CDatabase* database = dbrule::Db();
  if (database) {
    int width = (int)database->ConfigRangeGetMax("sheetwidth", DB_CONFIG_TARGET_SCANNER);
    int height = (int)database->ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER);
    // Minimum and step are read before SetDefault replaces the range, and go back in unchanged.
    int minimum = a_pdbrange->GetDefaultMin();
    int step = a_pdbrange->GetDefaultStep();
    int maximum = 0;
    switch (a_pdbrange->GetId()) {
      case DB_ID_FRAMEHEIGHT: maximum = height; break;
      case DB_ID_FRAMEWIDTH: maximum = width; break;
      // An offset's upper bound is the sheet side less the offset's own minimum: a sheet 10200
      // wide and a minimum of 100 give 10100.
      case DB_ID_FRAMEXOFFSET: maximum = width - minimum; break;
      default: maximum = height - minimum; break;
    }
    // The maximum stands in as the default for now; the second SetDefault keeps these bounds and
    // puts in the preset's value.
    a_pdbrange->SetDefault(maximum, minimum, maximum, step);
    bool centred = database->IsCroppingBoxAlignmentCenter(dbrule::cropping::ModeOf(a_pdbrange)) != 0;
    // The preset is converted against the model's full sheet, not against the adjusted height that
    // PresetSize uses later.
    int value = database->Convert1200FromSupportedSizes(CDatabase::GetDefaultSupportedSizes(), centred, width, height,
                                                        a_pdbrange->GetId());
    a_pdbrange->SetDefault(value, a_pdbrange->GetDefaultMin(), a_pdbrange->GetDefaultMax(),
                           a_pdbrange->GetDefaultStep());
    a_pdbrange->FixDefaultReset();
    FitSheetHeight(a_pdbrange, false);
    // Spreading comes after the reset and the height fit, so the windows receive the value those
    // steps leave behind.
    dbrule::SpreadToWindows(a_pdbrange->GetId(), a_pdbrange->GetBin(), a_pdbrange->GetCurrentLong());
  }
  // The qualified name runs the base rule directly, so an override that calls this function is not
  // entered again.
  return a_pdbrange->CDbRange::FixDefault();
}

EOSSTS FixAccess(CDbRange* a_pdbrange) {
  int mode = dbrule::cropping::ModeOf(a_pdbrange);
  // Three conditions must hold together: the machine preset offers "none", the mode allows a box,
  // and the setting is not a y offset under long paper, where SideChanged would put it back to 0.
  bool editable = dbrule::presets::CustomSizesAllowed() && dbrule::presets::BoxAllowed(mode) &&
                  !(IsYOffset(a_pdbrange) && mode == kLongPaper);
  a_pdbrange->SetAccess(editable ? DB_ACCESS_READWRITE : DB_ACCESS_READWRITEDISABLED);
  return OS_STS_SUCCESS;
}

EOSSTS FixCurrent(CDbRange* a_pdbrange) {
  CDbDatum* modified = CDbDatum::GetModified();
  CDatabase* database = dbrule::Db();
  if (!modified || !database) return OS_STS_SUCCESS;
  EDBID id = modified->GetId();
  // While a profile loads, only the sheet height has an effect here. A mode or preset arriving in
  // the same load must not overwrite the frame values the profile brings.
  if (CDbDatum::TestDbState(DB_STATE_PROFILELOAD)) {
    if (id == DB_ID_PHYSICALHEIGHTADJUST) FitSheetHeight(a_pdbrange, false);
    return OS_STS_SUCCESS;
  }
  int value = CDbDatum::GetModifiedLong();
  if (id == DB_ID_CROPPINGMODE) {
    // ChangedMode is only the filter: a mode changed in another bin passes when long paper is
    // entered or left, and is otherwise ignored.
    if (dbrule::cropping::ChangedMode(a_pdbrange)) CroppingModeChosen(database, a_pdbrange, modified);
  } else if (id == a_pdbrange->GetId()) {
    SideChanged(a_pdbrange, modified);
  } else if (id == DB_ID_PHYSICALHEIGHTADJUST) {
    FitSheetHeight(a_pdbrange, false);
  } else if (id == DB_ID_SUPPORTEDSIZES) {
    int mode = dbrule::cropping::ModeOf(a_pdbrange);
    // The machine preset reaches this bin's frame in each window, not just in the window of the
    // datum being fixed. All of them are converted with the mode read from this datum.
    for (int w = 0; w < CDbDatum::GetWindowCount(); w++) {
      CDbDatum* frame = CDbDatum::DbDatumFind(w, a_pdbrange->GetId(), a_pdbrange->GetBin());
      if (frame) TakePreset(database, frame, value, mode);
    }
  } else if (id == DB_ID_WINDOWSIZE && value != dbrule::presets::kNone) {
    // A window preset from another bin counts only if that bin is under long paper. The bin test
    // uses the changed datum's mode, while the conversion below uses this datum's own.
    bool counts = modified->GetBin() == a_pdbrange->GetBin() || dbrule::cropping::ModeOf(modified) == kLongPaper;
    if (counts) TakePreset(database, a_pdbrange, value, dbrule::cropping::ModeOf(a_pdbrange));
  }
  return OS_STS_SUCCESS;
}

EOSSTS ValidateOffset(CDbRange* a_pdbrange, int a_iWindow, int a_iValue) {
  CDatabase* database = dbrule::Db();
  if (database) {
    EDBBIN bin = a_pdbrange->GetBin();
    // Reads the other frame values from the window being validated, which need not be the datum's
    // own window.
    auto read = [&](EDBID a_edbid) { return dbrule::Read(database->FindInWindowBin(a_iWindow, bin, a_edbid)); };
    // The proposed value stands in for the stored offset of the same id; the other offset keeps
    // its stored value. Setting x to 300 is therefore tested with the window's present y, width,
    // height and skew angle.
    int x = a_pdbrange->GetId() == DB_ID_FRAMEXOFFSET ? a_iValue : read(DB_ID_FRAMEXOFFSET);
    int y = a_pdbrange->GetId() == DB_ID_FRAMEYOFFSET ? a_iValue : read(DB_ID_FRAMEYOFFSET);
    CDbDatum* width = CDbDatum::DbDatumFind(0, DB_ID_FRAMEWIDTH, bin);
    CDbDatum* height = CDbDatum::DbDatumFind(0, DB_ID_FRAMEHEIGHT, bin);
    // The minimum sizes come from window 0 of the bin, and a missing datum counts as a minimum of
    // 0.
    int minWidth = width ? database->RangeGetCurrentMin(width) : 0;
    int minHeight = height ? database->RangeGetCurrentMin(height) : 0;
    if (!database->IsValidFrame(x, y, read(DB_ID_FRAMEWIDTH), read(DB_ID_FRAMEHEIGHT), read(DB_ID_IMAGESKEWANGLE),
                                minWidth, minHeight, Machine(DB_ID_PHYSICALWIDTH), Machine(DB_ID_PHYSICALHEIGHTADJUST)))
      return (EOSSTS)DB_STS_BADVALUE;
  }
  // The sheet test comes first; the setting's own range is checked only once the frame has passed.
  return a_pdbrange->CDbRange::Validate(a_iWindow, a_iValue);
}

long DeviceValue(CDbRange* a_pdbrange, unsigned int a_edbdevicedata) {
  CDatabase* database = dbrule::Db();
  if (!database) return a_pdbrange->GetCurrentLong();
  // The whole sheet replaces the frame only for this kind of device data and only in a preview
  // cropped as fixed. All other requests get the adjusted frame.
  bool wholeSheet = a_edbdevicedata == DB_DEVICEDATA_FWADFFLATBED && dbrule::cropping::PreviewIsFixed(a_pdbrange);
  if (!wholeSheet) return database->GetAdjustedFrame(a_pdbrange);
  bool flatbed = database->NeedScanFromFlatbed(false);
  switch (a_pdbrange->GetId()) {
    // The flatbed reports its configured maximum height, while the feeder uses the adjusted sheet
    // height, which can be changed as a setting.
    case DB_ID_FRAMEHEIGHT:
      return flatbed ? database->ConfigRangeGetMax("sheetheight", DB_CONFIG_TARGET_FLATBED)
                     : Machine(DB_ID_PHYSICALHEIGHTADJUST);
    case DB_ID_FRAMEWIDTH:
      return database->ConfigRangeGetMax("sheetwidth", flatbed ? DB_CONFIG_TARGET_FLATBED : DB_CONFIG_TARGET_ADF);
    // Both offsets are 0, so the whole sheet starts at its corner.
    default: return 0;
  }
}

}  // namespace dbrule::frame
