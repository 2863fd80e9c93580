// The page-size presets, units, physical width, frames and skew angle as
// rows of the scenario runner.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbscenario;
using namespace dbrules;

// A frame of the given bins as the default profile gives it.
std::vector<Given> Frames(std::vector<int> a_bins, int a_iMode, std::vector<Given> a_more = {}) {
  // Lengths are in 1200ths of an inch, so a letter page is 10200 by 13200. Each list is minimum,
  // maximum and step. The offset limits leave room for the smallest frame: 14400 minus 1200 is
  // 13200 across, and 40800 minus 1200 is 39600 down. The frame starts at one inch square in the
  // corner, so any preset that takes effect shows in the values.
  std::vector<Given> given = {
      {DB_ID_FRAMEHEIGHT, a_bins, DB_ACCESS_READWRITEDISABLED, {1200, 40800, 12}, 1200, nullptr},
      {DB_ID_FRAMEWIDTH, a_bins, DB_ACCESS_READWRITEDISABLED, {1200, 14400, 12}, 1200, nullptr},
      {DB_ID_FRAMEXOFFSET, a_bins, DB_ACCESS_READWRITEDISABLED, {0, 13200, 12}, 0, nullptr},
      {DB_ID_FRAMEYOFFSET, a_bins, DB_ACCESS_READWRITEDISABLED, {0, 39600, 12}, 0, nullptr},
      {DB_ID_CROPPINGMODE, a_bins, kRW, {1, 2, 3, 5}, a_iMode, nullptr}};
  // The extra settings follow the five frame settings, so callers can add limits, presets or
  // window sizes without repeating the frame.
  given.insert(given.end(), a_more.begin(), a_more.end());
  return given;
}
// A range with equal ends and step 0 is a fixed value: a sheet width of 14400, or 12 inches.
Given Limits() { return {DB_ID_PHYSICALWIDTH, {kM}, DB_ACCESS_READONLY, {14400, 14400, 0}, 14400, nullptr}; }
// The height of the sheet, which rules also use as the upper limit for the frame height.
Given HeightLimit(int a_iValue) {
  return {DB_ID_PHYSICALHEIGHTADJUST, {kM}, kRW, {600, 40800, 12}, a_iValue, nullptr};
}
// Value 1 is no preset and 2 is letter. The order of the items counts, because a value that drops
// out is replaced by the first one left.
Given Presets(std::vector<int> a_items, int a_iValue) {
  return {DB_ID_SUPPORTEDSIZES, {kM}, kRW, a_items, a_iValue, nullptr};
}
// The order is height, width, x and y. Keep it, since one row picks out the height and width by
// index.
std::vector<Expect> FrameIs(int a_iBin, int a_iHeight, int a_iWidth, int a_iX, int a_iY, int a_iWindow = 0) {
  return {Value(DB_ID_FRAMEHEIGHT, a_iBin, a_iHeight, a_iWindow), Value(DB_ID_FRAMEWIDTH, a_iBin, a_iWidth, a_iWindow),
          Value(DB_ID_FRAMEXOFFSET, a_iBin, a_iX, a_iWindow), Value(DB_ID_FRAMEYOFFSET, a_iBin, a_iY, a_iWindow)};
}

// Fixed cropping, mode 2, centres a frame on the sheet: letter on 14400 gives (14400 - 10200) / 2
// = 2100. A frame must also stay on the sheet: with width 10200 an x offset of 6000 would end at
// 16200 and is refused, while 4200 ends exactly at 14400 and is accepted. Lowering the sheet
// height to 12000 pulls a frame height of 13200 down with it, along with the top of its range.
// Long paper, mode 5, copies the frame of the bin it was chosen in, so the y offset of 1200 set in
// bin 4 returns to 0.
const Scenario kRows[] = {
    // 80 is a user size this test never defines: a preset without a size.
    {"a preset without a size is refused and the frame kept",
     {},
     Frames({2}, 2, {Limits(), HeightLimit(40800), Presets({1, 2, 80}, 1),
                     {DB_ID_WINDOWSIZE, {2}, kRW, {1, 2, 80}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_SUPPORTEDSIZES, kM, 80, false}, {0, DB_ID_WINDOWSIZE, 2, 80, false}},
     {FrameIs(2, 1200, 1200, 0, 0)[0], FrameIs(2, 1200, 1200, 0, 0)[1], Value(DB_ID_SUPPORTEDSIZES, kM, 1),
      Value(DB_ID_WINDOWSIZE, 2, 1)},
     {},
     {DB_STS_BADVALUE, DB_STS_BADVALUE}},
    {"a window size without a size that slipped in keeps the frame when the cropping changes",
     {},
     Frames({2}, 1, {Limits(), HeightLimit(40800), Presets({1, 2}, 1),
                     {DB_ID_WINDOWSIZE, {2}, kRW, {1, 2, 80}, 80, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 2, false}},
     FrameIs(2, 1200, 1200, 0, 0),
     {},
     {0}},
    {"the machine preset sets the frames of every window of the bin, centred as the cropping asks",
     {},
     Frames({2}, 2, {Limits(), HeightLimit(40800), Presets({1, 2, 18}, 1)}),
     {},
     false,
     0,
     {{0, DB_ID_SUPPORTEDSIZES, kM, 2, false}},
     {Value(DB_ID_FRAMEXOFFSET, 2, 2100), Value(DB_ID_FRAMEXOFFSET, 2, 2100, 1), Value(DB_ID_FRAMEWIDTH, 2, 10200, 3),
      Value(DB_ID_FRAMEHEIGHT, 2, 13200, 10)},
     {},
     {0}},
    {"long paper with no presets takes the frame of the bin it was chosen in",
     {},
     Frames(kCameraBins, 1,
            {Limits(), HeightLimit(40800), Presets({1, 2}, 1),
             {DB_ID_WINDOWSIZE, kCameraBins, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_FRAMEWIDTH, 2, 6000, false}, {0, DB_ID_FRAMEYOFFSET, 4, 1200, false},
      {0, DB_ID_CROPPINGMODE, 2, 5, false}},
     {Value(DB_ID_FRAMEWIDTH, 3, 6000), Value(DB_ID_FRAMEWIDTH, 5, 6000), Value(DB_ID_FRAMEYOFFSET, 4, 0),
      Value(DB_ID_CROPPINGMODE, 5, 5)},
     {},
     {0, 0, 0}},
    {"long paper with a letter window size gives every bin the letter frame",
     {},
     Frames(kCameraBins, 1,
            {Limits(), HeightLimit(40800), Presets({1, 2}, 1),
             {DB_ID_WINDOWSIZE, {2}, kRW, {1, 2}, 2, nullptr}, {DB_ID_WINDOWSIZE, {3, 4, 5}, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 5, false}},
     {Value(DB_ID_FRAMEWIDTH, 5, 10200), Value(DB_ID_FRAMEHEIGHT, 3, 13200), Value(DB_ID_FRAMEXOFFSET, 4, 2100)},
     {},
     {0}},
    {"an x offset that pushes the frame past the sheet is refused inside its range",
     {},
     Frames({2}, 1, {Limits(), HeightLimit(40800)}),
     {},
     false,
     0,
     {{0, DB_ID_FRAMEWIDTH, 2, 10200, false}, {0, DB_ID_FRAMEXOFFSET, 2, 6000, false},
      {0, DB_ID_FRAMEXOFFSET, 2, 4200, false}},
     {Value(DB_ID_FRAMEXOFFSET, 2, 4200)},
     {},
     {0, DB_STS_BADVALUE, 0}},
    {"a window size of none never changes the frame; a preset squares the skew",
     {},
     Frames({2}, 1,
            {Limits(), HeightLimit(40800), {DB_ID_WINDOWSIZE, {2}, kRW, {1, 2}, 2, nullptr},
             {DB_ID_IMAGESKEWANGLE, {2}, kRW, {-3600000, 3600000, 1}, 500, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_WINDOWSIZE, 2, 1, false}},
     {Value(DB_ID_FRAMEWIDTH, 2, 1200), Value(DB_ID_IMAGESKEWANGLE, 2, 500)},
     {},
     {0}},
    {"a letter window size sets the frame and squares the skew",
     {},
     Frames({2}, 1,
            {Limits(), HeightLimit(40800), {DB_ID_WINDOWSIZE, {2}, kRW, {1, 2}, 1, nullptr},
             {DB_ID_IMAGESKEWANGLE, {2}, kRW, {-3600000, 3600000, 1}, 500, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_WINDOWSIZE, 2, 2, false}},
     {Value(DB_ID_FRAMEWIDTH, 2, 10200), Value(DB_ID_FRAMEHEIGHT, 2, 13200), Value(DB_ID_IMAGESKEWANGLE, 2, 0)},
     {},
     {0}},
    {"a sheet shorter than the frame lowers the height's range and the height",
     {},
     Frames({2}, 1, {Limits(), HeightLimit(40800)}),
     {},
     false,
     0,
     {{0, DB_ID_FRAMEHEIGHT, 2, 13200, false}, {0, DB_ID_PHYSICALHEIGHTADJUST, kM, 12000, false}},
     {Value(DB_ID_FRAMEHEIGHT, 2, 12000), {0, DB_ID_FRAMEHEIGHT, 2, dbscenario::kRange, {1200, 12000, 12}}},
     {},
     {0, 0}},
    // Presets.
    {"a scanner 10200 wide loses every wider preset, also two in a row",
     {"simduplex", ""},
     {Presets({1, 5, 7, 2, 18}, 2)},
     {},
     true,
     0,
     {},
     {{0, DB_ID_SUPPORTEDSIZES, kM, dbscenario::kDefaultList, {1, 2, 18}}},
     {},
     {}},
    {"a scanner 12240 wide keeps ISO B4 and loses ledger and A3 standing together",
     {"simduplex", "<range><id>sheetwidth</id><rangemin>600</rangemin><rangemax>12240</rangemax></range>"},
     {Presets({1, 5, 7, 27, 2, 18}, 2)},
     {},
     true,
     0,
     {},
     {{0, DB_ID_SUPPORTEDSIZES, kM, dbscenario::kDefaultList, {1, 27, 2, 18}}},
     {},
     {}},
    {"a sheet height below letter drops letter; a letter value becomes the first preset left",
     {},
     {HeightLimit(40800), Presets({1, 2, 9}, 2)},
     {},
     false,
     0,
     {{0, DB_ID_PHYSICALHEIGHTADJUST, kM, 12000, false}},
     {{0, DB_ID_SUPPORTEDSIZES, kM, dbscenario::kList, {1, 9}}, Value(DB_ID_SUPPORTEDSIZES, kM, 1)},
     {},
     {0}},
    {"window sizes that differ make the machine preset none",
     {},
     {Presets({1, 2, 18}, 2), {DB_ID_WINDOWSIZE, {2, 4}, kRW, {1, 2, 18}, 2, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_WINDOWSIZE, 4, 18, false}},
     {Value(DB_ID_SUPPORTEDSIZES, kM, 1)},
     {},
     {0}},
    {"a machine preset chosen reaches every window size of every bin",
     {},
     {Presets({1, 2, 18}, 1), {DB_ID_WINDOWSIZE, {2, 4}, kRW, {1, 2, 18}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_SUPPORTEDSIZES, kM, 18, false}},
     {Value(DB_ID_WINDOWSIZE, 2, 18), Value(DB_ID_WINDOWSIZE, 4, 18), Value(DB_ID_WINDOWSIZE, 4, 18, 2)},
     {},
     {0}},
};

class FrameRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

// Helpers such as FrameIs return vectors, so the rows are built while the program starts, before
// any test body runs.
TEST_P(FrameRules, Row) { Run(GetParam()); }

INSTANTIATE_TEST_SUITE_P(Rows, FrameRules, ::testing::ValuesIn(kRows));

// Adds nothing to the runner, but TEST_F names its suite after the fixture, and this keeps the
// step tests apart from the rows.
class FrameSteps : public dbscenario::Runner {};

// A 12-inch scanner: the model's sheet widened before its model-load pass.
class TwelveInches : public dbscenario::Runner {
 protected:
  // Does the model load by hand instead of through the flag of Run, because the sheet width has to
  // change between loading the model and fixing the defaults.
  void Load(const std::vector<Given>& a_given) {
    // The flag is false here. With true the defaults would be worked out for the narrower sheet
    // before the next line could widen it.
    Run({"", {"simduplex", "<enum><id>imagecroppingmode</id><value>fixed</value><value>relative</value></enum>"}, a_given, {}, false,
         0, {}, {}, {}, {}});
    m_database->ConfigRangeSetMax("sheetwidth", 14400, DB_CONFIG_TARGET_SCANNER);
    // The profile's default cropping mode is the one given.
    CDbDatum* mode = CDbDatum::DbDatumFind(0, DB_ID_CROPPINGMODE, 2);
    // The defaults are worked out from the default cropping mode and not from the current one, so
    // the given mode is copied over. The read avoids the callback, which leaves the copy free of
    // rule effects.
    mode->SetDefaultLong(mode->GetCurrentLongNoCallback());
    // Must come last: it works from the widened sheet and the cropping default set above.
    m_database->FixDefaultAll();
  }
};

TEST_F(TwelveInches, ALetterDefaultIsCentredForFixedCropping) {
  Load(Frames({2}, 2));
  // The given frame was 1200 by 1200, so the letter size comes from the default pass, and the x
  // offset of 2100 from centring on 14400.
  for (const Expect& expect : FrameIs(2, 13200, 10200, 2100, 0)) EXPECT_EQ(Observe(expect), expect.values);
}

TEST_F(TwelveInches, ALetterDefaultIsNotCentredForRelativeCropping) {
  // Mode 3 is relative cropping. Size and sheet are the same as in the test above, and only the x
  // offset differs.
  Load(Frames({2}, 3));
  for (const Expect& expect : FrameIs(2, 13200, 10200, 0, 0)) EXPECT_EQ(Observe(expect), expect.values);
}

TEST_F(TwelveInches, ThePhysicalWidthIsTheSheetWidthFixed) {
  // Starts with a width and a range of 10000, so that both have to be replaced for the checks to
  // pass.
  Load({{DB_ID_PHYSICALWIDTH, {kM}, DB_ACCESS_READONLY, {10000, 10000, 0}, 10000, nullptr}});
  EXPECT_EQ(Observe(Value(DB_ID_PHYSICALWIDTH, kM, 14400)), std::vector<int>{14400});
  // The empty list is a filler, as Observe reads the range itself. The parentheses keep the macro
  // from splitting the braces at their commas.
  EXPECT_EQ(Observe({0, DB_ID_PHYSICALWIDTH, kM, dbscenario::kRange, {}}), (std::vector<int>{14400, 14400, 0}));
}

TEST_F(FrameSteps, FramesOfOnePageInTheOnlyWindowMakeTheMachinePresetThatPage) {
  Run({"", {}, Frames({2}, 1, {Limits(), HeightLimit(40800), Presets({1, 2, 18}, 1)}), {}, false, 0, {}, {}, {}, {}});
  // The machine preset stands for all windows together. With more than one, the others would still
  // hold the 1200 by 1200 frame and the preset could not become letter.
  CDbDatum::SetWindowCount(1);
  EXPECT_EQ(Apply({0, DB_ID_FRAMEWIDTH, 2, 10200, false}), 0);
  EXPECT_EQ(Apply({0, DB_ID_FRAMEHEIGHT, 2, 13200, false}), 0);
  // Width and height now match letter, which is enough for the preset to become 2 although the x
  // offset is 0 and not the centred 2100.
  EXPECT_EQ(Observe(Value(DB_ID_SUPPORTEDSIZES, kM, 0)), std::vector<int>{2});
  // A tenth of an inch down leaves the size unchanged, yet the preset falls back to 1.
  EXPECT_EQ(Apply({0, DB_ID_FRAMEYOFFSET, 2, 120, false}), 0);
  EXPECT_EQ(Observe(Value(DB_ID_SUPPORTEDSIZES, kM, 0)), std::vector<int>{1}) << "a frame off the top is no preset";
}

TEST_F(FrameSteps, UnitsFollowTheLocaleWithoutAForcedUnit) {
  Run({"", {}, {{DB_ID_UNITS, {kM}, kRW, {1, 2, 3}, 3, nullptr}}, {}, true, 0, {}, {}, {}, {}});
  // Measurement 1 selects centimetres, value 2, and anything else inches, value 1. The setting
  // starts at 3, so either result proves that the rule ran.
  int expected = COsLocale::GetMeasurement() == 1 ? 2 : 1;
  EXPECT_EQ(Observe(Value(DB_ID_UNITS, kM, 0)), std::vector<int>{expected});
}

TEST_F(FrameSteps, AForcedUnitWinsOverTheLocaleInAnyCase) {
  const int locale = COsLocale::GetMeasurement() == 1 ? 2 : 1;
  const struct {
    // The spellings mix upper and lower case on purpose of the comparison, and "pixels" is not
    // accepted as a forced unit even though the setting offers a third value.
    const char* szForced;
    int iUnits;
  } cases[] = {{"CENTIMETERS", 2}, {"Inches", 1}, {"pixels", locale}, {"", locale}};
  for (const auto& c : cases) {
    // Each turn needs a database that starts under its own identity, so the old one is released
    // before the identity changes and Run comes after both.
    m_database.reset();
    DriverIdentity({{"ForceUnits", c.szForced}});
    Run({"", {}, {{DB_ID_UNITS, {kM}, kRW, {1, 2, 3}, 3, nullptr}}, {}, true, 0, {}, {}, {}, {}});
    EXPECT_EQ(Observe(Value(DB_ID_UNITS, kM, 0)), std::vector<int>{c.iUnits}) << c.szForced;
  }
}

TEST_F(FrameSteps, APreviewWithFixedCroppingSendsTheWholeSheet) {
  // Cropping is fixed and preview is on. The accepted x offset of 120 and the one-inch frame make
  // sure that the stored frame differs from the whole sheet in height, width and x.
  Run({"", {"simsimplex", ""},
       Frames({2}, 2, {Limits(), HeightLimit(16800), {DB_ID_PREVIEWMODE, {kM}, kRW, {1, 2}, 2, nullptr}}), {}, false,
       0, {{0, DB_ID_FRAMEXOFFSET, 2, 120, false}}, {}, {}, {0}});
  std::vector<std::pair<EDBID, int>> cells = {
      {DB_ID_FRAMEHEIGHT, 2}, {DB_ID_FRAMEWIDTH, 2}, {DB_ID_FRAMEXOFFSET, 2}, {DB_ID_FRAMEYOFFSET, 2}};
  // Each of the four cells has to be marked before the single capture below can show them all.
  for (const auto& cell : cells) CDbDatum::DbDatumFind(0, cell.first, cell.second)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml(cells);
  // The height is the given limit of 16800, or 14 inches. The width is 10200, the model's sheet,
  // and not the 14400 given as physical width. Both offsets are 0 although 120 is stored for x.
  for (const char* element : {"<imageheight>16800</imageheight>", "<imagewidth>10200</imagewidth>",
                              "<imageoffsetx>0</imageoffsetx>", "<imageoffsety>0</imageoffsety>"})
    EXPECT_NE(xml.find(element), std::string::npos) << element << " in " << xml;
}

}  // namespace
