// Windows, cameras and the unit: the current window-bin chosen from the
// enabled cameras, window deletion, the flatbed decision, output image
// counts, crop boxes, frames clipped to the scan area, preview cropping,
// folded sleeves and the feeder-loaded cache.
#include <gtest/gtest.h>

#include "tests/db/test_dbroad_support.h"

namespace {

using dbroad::kCameras;
using dbroad::kMachine;

// Drives CDatabase through settings that the tests build by hand, and compares what its window,
// image count, flatbed, frame and cropping decisions return, store or log. Windows lays the camera
// enables over the RoadTest state, and Flatbed adds the paper source, input document, preview
// settings and flatbed model entry on top. A test typically shapes a setting with Enum or Range,
// stores values with Put, makes one call on m_db and checks the outcome through Value, a getter or
// the log. Enable and Put leave their values behind, so rows that share a test depend on the
// Rebuild between them.
class Windows : public dbroad::RoadTest {
 protected:
  // The base rebuild comes first because the camera enable is laid over the state it leaves. The
  // enables of window 0 start at 1, "false", so a test names just the cameras it wants on;
  // untouched higher windows read 0, as the deletion test shows.
  void Rebuild() override {
    RoadTest::Rebuild();
    Enum(DB_ID_CAMERAENABLE, kCameras, DB_ACCESS_READWRITE, {1, 2}, 1, {"false", "true"});
  }
  // Stores 2, "true", for the listed bins and leaves the others alone, so calls add up: enabling 3
  // after {2, 5} leaves three cameras on. Turning one off takes a Put of 1 or a Rebuild.
  void Enable(int a_iWindow, std::initializer_list<int> a_bins) {
    for (int bin : a_bins) Put(a_iWindow, DB_ID_CAMERAENABLE, bin, 2);
  }
  // Offers window-bins 0 to 43, four cameras for each of eleven windows, with a_iFirst moved to
  // the front: 2 gives 2, 0, 1, 3 and so on. The item at the front is what steers
  // SetCurrentWindowBin towards colour or bitonal cameras.
  void WindowBinListStartingWith(int a_iFirst) {
    std::vector<int> items = {a_iFirst};
    for (int i = 0; i < 44; i++)
      if (i != a_iFirst) items.push_back(i);
    // The current window-bin is passed back in, so that reordering the list does not also change
    // the value.
    Enum(DB_ID_WINDOWBIN, kMachine, DB_ACCESS_READWRITE, items, Value(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE));
  }
};

TEST_F(Windows, CurrentWindowBinFromTheEnabledCameras) {
  struct Case {
    int iWindow;
    std::initializer_list<int> bins;
    // A preference, not a demand: with bin 2 alone enabled the result is the bitonal camera even
    // when colour comes first.
    bool blFirstColor;
    // Window times four plus the camera's place, where bins 2 to 5 have places 0 to 3: bin 5 of
    // window 2 gives 2 * 4 + 3 = 11. With bins 3 and 5 on, colour first picks bin 5 and gives 3,
    // bitonal first picks bin 3 and gives 1.
    int iWindowBin;
  } cases[] = {
      {0, {2, 3, 4, 5}, true, 2},  {0, {2, 3, 4, 5}, false, 0}, {0, {3, 5}, false, 1}, {0, {3, 5}, true, 3},
      {0, {2}, true, 0},           {0, {4, 5}, false, 2},       {0, {3}, true, 1},     {0, {5}, false, 3},
      {0, {}, false, 0},           {2, {2, 3, 4, 5}, true, 10}, {2, {5}, false, 11},
  };
  for (const Case& c : cases) {
    Rebuild();
    WindowBinListStartingWith(c.blFirstColor ? 2 : 0);
    Put(0, DB_ID_WINDOW, DB_BIN_MACHINE, c.iWindow);
    // 40 is not the expected result of any row, so a call that left the window-bin untouched would
    // be noticed.
    Put(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE, 40);
    Enable(c.iWindow, c.bins);
    m_db->SetCurrentWindowBin();
    EXPECT_EQ(c.iWindowBin, m_db->GetWindowBin()) << "window " << c.iWindow << " first colour " << c.blFirstColor;
  }
  // Window 10 without a camera composes to no window-bin: the list refuses it.
  Rebuild();
  Put(0, DB_ID_WINDOW, DB_BIN_MACHINE, 10);
  Put(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE, 40);
  m_db->SetCurrentWindowBin();
  EXPECT_EQ(40, m_db->GetWindowBin());
  // 43 is 10 * 4 + 3, so the camera index is the remainder, 3.
  Put(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE, 43);
  EXPECT_EQ(3, m_db->GetCameraIndex());
}

TEST_F(Windows, DeletingAWindowMovesTheOnesAboveDown) {
  Range(DB_ID_FRAMEWIDTH, kCameras, DB_ACCESS_READWRITE, 0, 100000, 1, 1200);
  // No camera of window 3 is on yet and the deletion is turned down. The same call succeeds below,
  // once windows 0 to 5 are in use.
  EXPECT_EQ(DB_STS_NOTAVAILABLE, m_db->DeleteCurrentWindow(CDatabase::ComposeWindowBin(3, DB_BIN_BITONAL_FRONT)));
  for (int window = 0; window <= 5; window++) {
    Enable(window, {DB_BIN_BITONAL_FRONT});
    // Widths of 1000 to 6000 mark the windows, so the list read back later shows which window each
    // value came from.
    Put(window, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, 1000 * (window + 1));
  }
  // The top window has none above it to copy from; this enable shows that it is switched off
  // instead.
  Enable(10, {DB_BIN_COLOR_REAR});
  Put(0, DB_ID_WINDOW, DB_BIN_MACHINE, 3);
  EXPECT_EQ(DB_STS_SUCCESS, m_db->DeleteCurrentWindow(CDatabase::ComposeWindowBin(3, DB_BIN_BITONAL_FRONT)));
  std::vector<int> widths, enables;
  for (int window = 0; window < DB_WINDOW_COUNT; window++) {
    widths.push_back(Value(window, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT));
    enables.push_back(Value(window, DB_ID_CAMERAENABLE, DB_BIN_BITONAL_FRONT));
  }
  // The 4000 of window 3 is gone, and windows 4 and 5 have moved to 3 and 4. The zeros are unset
  // values, of which window 5 took over the one from window 6.
  EXPECT_EQ((std::vector<int>{1000, 2000, 3000, 5000, 6000, 0, 0, 0, 0, 0, 0}), widths);
  // The final 1 is window 10 being switched off explicitly, unlike the zeros that windows 5 to 9
  // took from above.
  EXPECT_EQ((std::vector<int>{2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 1}), enables);
  EXPECT_EQ(1, Value(10, DB_ID_CAMERAENABLE, DB_BIN_COLOR_REAR));
  // The current window was the deleted one and steps down from 3 to 2. Its front bitonal
  // window-bin is therefore 2 * 4 + 0 = 8.
  EXPECT_EQ(2, m_db->GetWindow());
  // The window-bin follows the window it now names, keeping its camera.
  EXPECT_EQ(CDatabase::ComposeWindowBin(2, DB_BIN_BITONAL_FRONT), m_db->GetWindowBin());
}

TEST_F(Windows, OutputImagesOfAPageCount) {
  Enum(DB_ID_ECDOINCLUDENONDROPPED, kCameras, DB_ACCESS_READWRITE, {1, 2}, 1, {"false", "true"});
  Enable(0, {DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_FRONT});
  Put(0, DB_ID_ECDOINCLUDENONDROPPED, DB_BIN_BITONAL_FRONT, 2);
  // Two pages, each with an image from both enabled cameras and the extra non-dropped one: 2 * (2
  // + 1) = 6.
  EXPECT_EQ(6, m_db->GetOutputImageCountGivenPageCount(2));
  EXPECT_EQ(0, m_db->GetOutputImageCountGivenPageCount(0));
  // Hidden read-write does not add its image.
  At(0, DB_ID_ECDOINCLUDENONDROPPED, DB_BIN_BITONAL_FRONT)->SetAccess(DB_ACCESS_READWRITEHIDDEN);
  EXPECT_EQ(4, m_db->GetOutputImageCountGivenPageCount(2));
  // A merged single page is one image.
  m_db->ConfigEnumAdd("imagemerge", "none", DB_CONFIG_TARGET_SCANNER);
  // Value 2, "fronttop", switches merging on. It reduces one page to a single image, while two
  // pages still give 2 * 2 = 4.
  Enum(DB_ID_IMAGEMERGE, kMachine, DB_ACCESS_READWRITE, {1, 2}, 2, {"none", "fronttop"});
  EXPECT_EQ(1, m_db->GetOutputImageCountGivenPageCount(1));
  EXPECT_EQ(4, m_db->GetOutputImageCountGivenPageCount(2));
  // With sheetcount configured, the same two pages that just gave 4 now give 0.
  m_db->ConfigAdd("sheetcount", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(0, m_db->GetOutputImageCountGivenPageCount(2));
}

// Starts from a state in which NeedScanFromFlatbed returns true, so that a row can turn the answer
// with one change. Frame, cropping and sleeve tests use the same start for its paper source and
// input document.
class Flatbed : public Windows {
 protected:
  void Rebuild() override {
    Windows::Rebuild();
    m_db->ConfigAdd("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
    Enum(DB_ID_PREVIEWMODE, kMachine, DB_ACCESS_READWRITE, {1, 2}, 1, {"off", "on"});
    Enum(DB_ID_PREVIEWIMAGEACQUIRE, kMachine, DB_ACCESS_READWRITE, {1, 2}, 2, {"false", "true"});
    Enum(DB_ID_INPUTDOCUMENT, kMachine, DB_ACCESS_READWRITE, {1, 2, 3}, 1, {"twosided", "onesidedfront", "onesidedrear"});
    Enum(DB_ID_PAPERSOURCE, kMachine, DB_ACCESS_READWRITE, {1, 2, 3}, 3, {"adf", "auto", "flatbed"});
  }
};

// Each row changes the base (flatbed paper source, no preview, two-sided
// document, front window-bin) by one condition, in the order they decide.
TEST_F(Flatbed, DecisionInTheOrderOfItsConditions) {
  // Some rows set two conditions against each other to fix their order. A forced flatbed gives
  // true during a scan, though scanning alone gives false. In the rows without acquisition the
  // scan source and the paper source disagree, and the scan source wins. The preview state gives
  // true even with the feeder as paper source, but one-sided rear is decided before it.
  struct Case {
    const char* szName;
    // The feeder is 1 in iForced, iScanSource and iPaper; the flatbed is 2, 4 and 3 in that order.
    // Zero in iState means that no state is set. Window-bin 3 is the rear colour camera of window
    // 0.
    int iForced, iState, iPreview, iAcquire, iWindowBin, iScanSource, iInput, iPaper;
    bool blNoFlatbedModel, blIgnoreModel, blPaperUnsupported;
    bool blExpected;
  } cases[] = {
      {"paper source flatbed", 0, 0, 1, 2, 0, 1, 1, 3, false, false, false, true},
      {"paper source feeder", 0, 0, 1, 2, 0, 1, 1, 1, false, false, false, false},
      {"forced flatbed during a scan", 2, DB_STATE_SCAN, 1, 2, 0, 1, 1, 1, false, false, false, true},
      {"forced feeder", 1, 0, 1, 2, 0, 1, 1, 3, false, false, false, false},
      {"scanning", 0, DB_STATE_SCAN, 1, 2, 0, 1, 1, 3, false, false, false, false},
      {"no flatbed model", 0, 0, 1, 2, 0, 1, 1, 3, true, false, false, false},
      {"no flatbed model, ignored", 0, 0, 1, 2, 0, 1, 1, 3, true, true, false, true},
      {"preview without acquisition, source flatbed", 0, 0, 2, 1, 0, 4, 1, 1, false, false, false, true},
      {"preview without acquisition, source feeder", 0, 0, 2, 1, 0, 1, 1, 3, false, false, false, false},
      {"preview of a rear window-bin", 0, DB_STATE_PREVIEW, 2, 2, 3, 4, 1, 3, false, false, false, false},
      {"preview rescan, source flatbed", 0, DB_STATE_PREVIEWRESCAN, 2, 2, 0, 4, 1, 1, false, false, false, true},
      {"preview rescan, source feeder", 0, DB_STATE_PREVIEWRESCAN, 2, 2, 0, 1, 1, 3, false, false, false, false},
      {"one-sided rear", 0, DB_STATE_PREVIEW, 1, 2, 0, 1, 3, 3, false, false, false, false},
      {"preview state", 0, DB_STATE_PREVIEW, 1, 2, 0, 1, 1, 1, false, false, false, true},
      {"paper source unsupported", 0, 0, 1, 2, 0, 1, 1, 3, false, false, true, false},
  };
  for (const Case& c : cases) {
    // Brings back the model entry and the paper source access that an earlier row may have
    // removed.
    Rebuild();
    if (c.blNoFlatbedModel) m_db->ConfigDelete("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER);
    m_db->SetEdbidFirmwareForceDownload((EDBID_FIRMWARE)c.iForced);
    m_db->SetScanSource((EDBSCANSOURCE)c.iScanSource);
    Put(0, DB_ID_PREVIEWMODE, DB_BIN_MACHINE, c.iPreview);
    Put(0, DB_ID_PREVIEWIMAGEACQUIRE, DB_BIN_MACHINE, c.iAcquire);
    Put(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE, c.iWindowBin);
    Put(0, DB_ID_INPUTDOCUMENT, DB_BIN_MACHINE, c.iInput);
    Put(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE, c.iPaper);
    // Access goes after the value 3 has been stored, so the row differs from the first one in
    // access alone.
    if (c.blPaperUnsupported) At(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE)->SetAccess(DB_ACCESS_UNDEFINED);
    if (c.iState) m_db->SetDbState(c.iState);
    EXPECT_EQ(c.blExpected, m_db->NeedScanFromFlatbed(c.blIgnoreModel)) << c.szName;
    // State and forced firmware are taken back by hand. EXPECT_EQ does not leave the loop on a
    // mismatch, so this runs for failing rows too and the next row does not inherit them.
    if (c.iState) m_db->ClearDbState(c.iState);
    m_db->SetEdbidFirmwareForceDownload(DB_FIRMWARE_NONE);
  }
}

TEST_F(Flatbed, FramesClippedToTheScanArea) {
  // The feeder area is made larger both ways, so that one frame can cross the flatbed's edge and
  // still fit the feeder.
  m_db->ConfigRangeSetMax("sheetwidth", 10200, DB_CONFIG_TARGET_FLATBED);
  m_db->ConfigRangeSetMax("sheetheight", 14000, DB_CONFIG_TARGET_FLATBED);
  m_db->ConfigRangeSetMax("sheetwidth", 12000, DB_CONFIG_TARGET_ADF);
  m_db->ConfigRangeSetMax("sheetheight", 30000, DB_CONFIG_TARGET_ADF);
  for (EDBID id : {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET}) Range(id, kCameras, DB_ACCESS_READWRITE, 0, 40000, 1, 0);
  for (EDBID id : {DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT}) Range(id, kCameras, DB_ACCESS_READWRITE, 600, 40000, 1, 1200);
  // Stores all four parts before reading any back, because an adjusted width depends on the offset
  // beside it. On the flatbed, 1200 + 10200 passes the edge at 10200, so the width becomes 10200 -
  // 1200 = 9000.
  auto frame = [&](int a_iX, int a_iY, int a_iWidth, int a_iHeight) {
    Put(0, DB_ID_FRAMEXOFFSET, DB_BIN_BITONAL_FRONT, a_iX);
    Put(0, DB_ID_FRAMEYOFFSET, DB_BIN_BITONAL_FRONT, a_iY);
    Put(0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, a_iWidth);
    Put(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_FRONT, a_iHeight);
    std::vector<int> adjusted;
    for (EDBID id : {DB_ID_FRAMEXOFFSET, DB_ID_FRAMEYOFFSET, DB_ID_FRAMEWIDTH, DB_ID_FRAMEHEIGHT})
      adjusted.push_back(m_db->GetAdjustedFrame(At(0, id, DB_BIN_BITONAL_FRONT)));
    return adjusted;
  };
  // Flatbed (paper source 3): narrowed to end at the edge.
  EXPECT_EQ((std::vector<int>{1200, 0, 9000, 13200}), frame(1200, 0, 10200, 13200));
  // Offsets beyond the area are pulled back to its edges, which leaves a size of 0; on the flatbed
  // the minimum of 600 is not applied after narrowing.
  EXPECT_EQ((std::vector<int>{10200, 14000, 0, 0}), frame(20000, 20000, 1000, 1000));
  EXPECT_EQ((std::vector<int>{0, 0, 600, 600}), frame(0, 0, 100, 100));
  // Feeder: the minimum also applies after narrowing.
  Put(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE, 1);
  EXPECT_EQ((std::vector<int>{1200, 0, 10200, 13200}), frame(1200, 0, 10200, 13200));
  // Only 12000 - 11800 = 200 is left of the width, which the minimum then raises to 600.
  EXPECT_EQ((std::vector<int>{11800, 0, 600, 1200}), frame(11800, 0, 10200, 1200));
  EXPECT_EQ(0, m_db->GetAdjustedFrame(nullptr));
  // With one of the four parts unavailable no frame can be worked out: the width comes back as
  // stored, 777, and the log names the bin.
  At(0, DB_ID_FRAMEHEIGHT, DB_BIN_BITONAL_REAR)->SetAccess(DB_ACCESS_UNDEFINED);
  Put(0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_REAR, 777);
  EXPECT_EQ(777, m_db->GetAdjustedFrame(At(0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_REAR)));
  EXPECT_TRUE(Logged("Couldn't find all the frame in bin 3"));
}

TEST_F(Flatbed, PreviewCroppingCropBoxesAndAlignment) {
  // Preview mode is still 1, "off", so the call answers 0 and logs the misuse.
  EXPECT_EQ(0, m_db->GetCroppingForPreview(1));
  EXPECT_TRUE(Logged("GetCroppingForPreview must only be called in preview state"));
  Put(0, DB_ID_PREVIEWMODE, DB_BIN_MACHINE, 2);
  // Pairs of cropping mode and expected preview mode: 1, 3 and 9 become 1, while 2, 5 and 7 become
  // 2. Mode 6 is returned unchanged like 4 and 8, but is logged as unexpected.
  const int modes[][2] = {{1, 1}, {3, 1}, {9, 1}, {2, 2}, {5, 2}, {7, 2}, {4, 4}, {8, 8}, {6, 6}};
  for (const auto& m : modes) EXPECT_EQ(m[1], m_db->GetCroppingForPreview(m[0])) << m[0];
  EXPECT_TRUE(Logged("Unexpected DB_ID_CROPPINGMODE...6"));
  EXPECT_EQ(0, m_db->IsCroppingBoxAlignmentCenter(2));
  Put(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE, 1);
  EXPECT_EQ(1, m_db->IsCroppingBoxAlignmentCenter(2));
  EXPECT_EQ(1, m_db->IsCroppingBoxAlignmentCenter(5));
  EXPECT_EQ(0, m_db->IsCroppingBoxAlignmentCenter(3));

  EXPECT_EQ(0, m_db->IsDefinedCropbox(DB_BIN_BITONAL_REAR));
  Enum(DB_ID_CROPPINGMODE, kCameras, DB_ACCESS_READWRITE, {1, 2, 3, 4}, 2);
  Enum(DB_ID_AUTOCOLORCONTENT, kCameras, DB_ACCESS_READWRITE, {1, 2}, 1);
  EXPECT_EQ(0, m_db->IsDefinedCropbox(DB_BIN_BITONAL_REAR));
  // Mode 2 was not enough by itself; the box counts once the camera is enabled.
  Enable(0, {DB_BIN_BITONAL_REAR});
  EXPECT_EQ(1, m_db->IsDefinedCropbox(DB_BIN_BITONAL_REAR));
  // The colour camera of an enabled side counts with automatic colour on.
  EXPECT_EQ(0, m_db->IsDefinedCropbox(DB_BIN_COLOR_REAR));
  Put(0, DB_ID_AUTOCOLORCONTENT, DB_BIN_COLOR_REAR, 2);
  EXPECT_EQ(1, m_db->IsDefinedCropbox(DB_BIN_COLOR_REAR));
  EXPECT_EQ(0, m_db->IsDefinedCropbox(DB_BIN_COLOR_FRONT));
  // No front camera is enabled, yet switching patch toggling on is enough for the front colour box
  // to count.
  Enum(DB_ID_TOGGLEPATCH, kMachine, DB_ACCESS_READWRITE, {1, 2}, 2);
  EXPECT_EQ(1, m_db->IsDefinedCropbox(DB_BIN_COLOR_FRONT));
  // Mode 4 takes the box away although patch toggling is still on.
  Put(0, DB_ID_CROPPINGMODE, DB_BIN_COLOR_FRONT, 4);
  EXPECT_EQ(0, m_db->IsDefinedCropbox(DB_BIN_COLOR_FRONT));
}

TEST_F(Flatbed, FoldedSleeveOnlyWithOneImagePerSide) {
  Enum(DB_ID_SLEEVEDOCUMENT, kMachine, DB_ACCESS_READWRITE, {1, 2}, 2, {"none", "folded"});
  Enable(0, {DB_BIN_BITONAL_FRONT, DB_BIN_COLOR_REAR});
  m_db->ValidateSleeveDocument();
  EXPECT_EQ(2, Value(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE));
  // The rear now has a bitonal and a colour image, so the sleeve falls back from 2, "folded", to
  // 1, "none".
  Enable(0, {DB_BIN_BITONAL_REAR});
  m_db->ValidateSleeveDocument();
  EXPECT_EQ(1, Value(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE));
  // One-sided: the rear cameras do not count, the front ones do.
  Put(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE, 2);
  Put(0, DB_ID_INPUTDOCUMENT, DB_BIN_MACHINE, 2);
  m_db->ValidateSleeveDocument();
  EXPECT_EQ(2, Value(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE));
  // Two front images now, which resets the sleeve even though the document is one-sided.
  Enable(0, {DB_BIN_COLOR_FRONT});
  m_db->ValidateSleeveDocument();
  EXPECT_EQ(1, Value(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE));
  // Patch toggling: to the default when "none" is not offered.
  Rebuild();
  Enum(DB_ID_SLEEVEDOCUMENT, kMachine, DB_ACCESS_READWRITE, {2, 3}, 2, {"folded", "other"});
  // The default 3 differs from the current 2, so a reset to the default can be told from no
  // change.
  At(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE)->SetDefaultLong(3);
  Enum(DB_ID_TOGGLEPATCH, kMachine, DB_ACCESS_READWRITE, {1, 2}, 2);
  m_db->ValidateSleeveDocument();
  EXPECT_EQ(3, Value(0, DB_ID_SLEEVEDOCUMENT, DB_BIN_MACHINE));
}

int g_iFeederAsked = 0;
// Plays the device: the answer goes straight into the datum named in the callback info, and the
// return value reports just success. The setting starts at 1, so reading 2 proves that the
// callback ran.
EOSSTS FeederLoaded(void* a_pvInfo) {
  g_iFeederAsked++;
  static_cast<DbCallbackInfo*>(a_pvInfo)->pdbdatum->CopyCurrentLong(2);
  return OS_STS_SUCCESS;
}

TEST_F(Flatbed, FeederLoadedAskedOnceWithinTwoSecondsAndTheDeviceType) {
  Enum(DB_ID_FEEDERLOADED, kMachine, DB_ACCESS_READWRITE, {1, 2}, 1, {"false", "true"});
  At(0, DB_ID_FEEDERLOADED, DB_BIN_MACHINE)->RegisterCallback(DB_CALLBACK_GETLONG, FeederLoaded, nullptr);
  EXPECT_EQ(2, m_db->GetFeederLoaded());
  // This read follows at once and is served from the cache, so the count stays at 1.
  EXPECT_EQ(2, m_db->GetFeederLoaded());
  EXPECT_EQ(1, g_iFeederAsked);

  Enum(DB_ID_FIRMWARE, kMachine, DB_ACCESS_READWRITE, {1, 2}, 1, {"adf", "flatbed"});
  EXPECT_STREQ("adf", m_db->GetCurrentDeviceType());
  Put(0, DB_ID_FIRMWARE, DB_BIN_MACHINE, 2);
  // Flatbed firmware has no fixed type text: it is empty until devicetypeflatbed is configured,
  // and an inquiryflatbed entry then takes precedence over that text.
  EXPECT_STREQ("", m_db->GetCurrentDeviceType());
  m_db->ConfigSetString("devicetypeflatbed", "a3flatbed", DB_CONFIG_TARGET_SCANNER);
  EXPECT_STREQ("a3flatbed", m_db->GetCurrentDeviceType());
  m_db->ConfigAdd("inquiryflatbed", DB_CONFIG_TARGET_SCANNER);
  EXPECT_STREQ("flatbedviaadf", m_db->GetCurrentDeviceType());
  // 7 is not in the list of firmware values, which makes GetFirmware log it.
  Put(0, DB_ID_FIRMWARE, DB_BIN_MACHINE, 7);
  m_db->GetFirmware();
  EXPECT_TRUE(Logged("Unrecognized firmware...7"));
}

}  // namespace
