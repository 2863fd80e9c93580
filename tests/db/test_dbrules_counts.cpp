// The sheet and image counts: they exclude each other, follow the paper
// source, and reach the device as the model counts (sheets itself or images
// from the cameras), with the driver's forced counts taking over.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbscenario;
using namespace dbrules;

// A starting sheet count in bin kM, editable, with a range of 0 to 100 in steps of 1. Zero stands
// for no count, which is why rows start the count they don't test at 0.
Given Sheets(int a_iValue) { return {DB_ID_PAGECOUNT, {kM}, kRW, {0, 100, 1}, a_iValue, nullptr}; }
Given Images(int a_iValue) { return {DB_ID_XFERCOUNT, {kM}, kRW, {0, 100, 1}, a_iValue, nullptr}; }

// After the title, a row gives the model, the starting settings, the steps to apply and the values
// or access expected afterwards. The last list holds one expected result per step, so a two-step
// row ends in {0, 0}. In the long-paper row the image count of 3 first clears the 5 sheets, then
// cropping mode 5 clears the 3, leaving both at 0. The flatbed row expects two different disabled
// levels, one for each count, so they must not be merged.
const Scenario kRows[] = {
    {"a sheet count clears the image count",
     {},
     {Sheets(0), Images(4)},
     {},
     false,
     0,
     {{0, DB_ID_PAGECOUNT, kM, 5, false}},
     {Value(DB_ID_PAGECOUNT, kM, 5), Value(DB_ID_XFERCOUNT, kM, 0)},
     {},
     {0}},
    {"an image count clears the sheet count",
     {},
     {Sheets(5), Images(0)},
     {},
     false,
     0,
     {{0, DB_ID_XFERCOUNT, kM, 3, false}},
     {Value(DB_ID_PAGECOUNT, kM, 0), Value(DB_ID_XFERCOUNT, kM, 3)},
     {},
     {0}},
    {"long paper clears both counts",
     {},
     {Sheets(5), Images(0), {DB_ID_CROPPINGMODE, {2}, kRW, {1, 2, 5}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_XFERCOUNT, kM, 3, false}, {0, DB_ID_CROPPINGMODE, 2, 5, false}},
     {Value(DB_ID_PAGECOUNT, kM, 0), Value(DB_ID_XFERCOUNT, kM, 0)},
     {},
     {0, 0}},
    {"the flatbed disables counts above one",
     {},
     {Sheets(2), Images(3), {DB_ID_PAPERSOURCE, {kM}, kRW, {2, 3}, 2, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}},
     {Access(DB_ID_PAGECOUNT, kM, DB_ACCESS_DISABLED), Access(DB_ID_XFERCOUNT, kM, DB_ACCESS_READWRITEDISABLED)},
     {},
     {0}},
};

// Runner is already a gtest fixture, so the parameter interface is mixed in beside it instead of
// deriving from TestWithParam, which would bring in a second Test base.
class CountRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CountRules, Row) { Run(GetParam()); }

// With no name generator given, gtest numbers the tests by row index, here 0 to 3; inserting a row
// renumbers those after it.
INSTANTIATE_TEST_SUITE_P(Rows, CountRules, ::testing::ValuesIn(kRows));

class CountSteps : public dbscenario::Runner {
 protected:
  // The forced counts the rules read by name from the driver's identity.
  void DriverConfiguration(const char* a_szSheets, const char* a_szImages) {
    // Both tests that force a count call this before Run, so the names are in place when the rules
    // are applied.
    DriverIdentity({{"ForceSheetCount", a_szSheets}, {"ForceImageCount", a_szImages}});
  }
  std::string Capture(EDBID a_edbid) {
    // The datum must exist in bin kM, because the result of the search is used directly. Its
    // device data is set before the capture that looks for its element.
    CDbDatum::DbDatumFind(0, a_edbid, kM)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
    return CaptureXml({{a_edbid, kM}});
  }
  static std::vector<Given> TwoCameras(std::vector<Given> a_more) {
    // Camera enable is 2 (on) in bins 2 and 3, which makes the two cameras that the image counts
    // are multiplied by.
    std::vector<Given> given = {{DB_ID_WINDOW, {kM}, kRW, {0}, 0, nullptr},
                                {DB_ID_CAMERAENABLE, {2, 3}, kRW, {1, 2}, 2, nullptr}};
    // The test's own settings follow the common ones, so a test can add a camera in another bin,
    // as the preview test does with bin 4.
    given.insert(given.end(), a_more.begin(), a_more.end());
    return given;
  }
};

TEST_F(CountSteps, SheetsBecomeImagesFromTheCamerasOnAModelThatDoesNotCountSheets) {
  // The model text names no sheet count, so 3 sheets times 2 cameras must go out as 6 images, and
  // the sheet element must be absent.
  Run({"", {"simsimplex", ""}, TwoCameras({Sheets(3), Images(0)}), {}, false, 0, {}, {}, {}, {}});
  std::string xml = Capture(DB_ID_PAGECOUNT);
  EXPECT_NE(xml.find("<imagecount>6</imagecount>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<sheetcount>"), std::string::npos) << xml;
}

TEST_F(CountSteps, NoSheetCountWritesNothing) {
  Run({"", {"simsimplex", ""}, TwoCameras({Sheets(0), Images(0)}), {}, false, 0, {}, {}, {}, {}});
  // The text "count>" ends both the sheet and the image element, so one search rules out both.
  EXPECT_EQ(Capture(DB_ID_PAGECOUNT).find("count>"), std::string::npos);
}

TEST_F(CountSteps, AForcedSheetCountGoesToAModelThatCountsSheetsWithTheImageCountCleared) {
  DriverConfiguration("10", "");
  // The model text lists sheetcount, so the forced 10 replaces the 3 sheets and is not multiplied
  // by the cameras.
  Run({"", {"simsimplex", "<supported><id>sheetcount</id></supported>"}, TwoCameras({Sheets(3), Images(0)}), {},
       false, 0, {}, {}, {}, {}});
  std::string xml = Capture(DB_ID_PAGECOUNT);
  EXPECT_NE(xml.find("<sheetcount>10</sheetcount>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<imagecount>0</imagecount>"), std::string::npos) << xml;
}

TEST_F(CountSteps, AScanRunningSendsNoSheetCountToAModelThatCountsSheets) {
  Run({"", {"simsimplex", "<supported><id>sheetcount</id></supported>"}, TwoCameras({Sheets(3), Images(0)}), {},
       false, DB_STATE_SCAN, {}, {}, {}, {}});
  // The capture runs after Run has returned, so the state is raised again around it, and cleared
  // before the checks. The 3 sheets go out as 0, and no image count goes with them.
  m_database->SetDbState(DB_STATE_SCAN);
  std::string xml = Capture(DB_ID_PAGECOUNT);
  m_database->ClearDbState(DB_STATE_SCAN);
  EXPECT_NE(xml.find("<sheetcount>0</sheetcount>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("<imagecount>"), std::string::npos) << xml;
}

TEST_F(CountSteps, APreviewAsksForOneImagePerCamera) {
  // Cameras are on in bins 2, 3 and 4, so the preview asks for 3 images and the stored 7 is not
  // sent.
  Run({"", {"simduplex", ""},
       TwoCameras({Images(7), {DB_ID_CAMERAENABLE, {4}, kRW, {1, 2}, 2, nullptr},
                   {DB_ID_PREVIEWMODE, {kM}, kRW, {1, 2}, 2, nullptr}}),
       {}, false, 0, {}, {}, {}, {}});
  std::string xml = Capture(DB_ID_XFERCOUNT);
  EXPECT_NE(xml.find("<imagecount>3</imagecount>"), std::string::npos) << xml;
}

TEST_F(CountSteps, TheImageCountStandsBackForASheetCountAndYieldsToTheForcedOne) {
  DriverConfiguration("", "9");
  Run({"", {"simsimplex", ""}, TwoCameras({Images(4), Sheets(0)}), {}, false, 0, {}, {}, {}, {}});
  EXPECT_NE(Capture(DB_ID_XFERCOUNT).find("<imagecount>9</imagecount>"), std::string::npos);
  // The forced 9 is still configured here; a sheet count of 2 alone is enough to keep the image
  // element out.
  CDbDatum::DbDatumFind(0, DB_ID_PAGECOUNT, kM)->SetCurrentLong(2);
  EXPECT_EQ(Capture(DB_ID_XFERCOUNT).find("<imagecount>"), std::string::npos);
}

TEST_F(CountSteps, ForceRepeatPlatenKeepsCountsEditableOnTheFlatbed) {
  // The settings and the step match the flatbed row of the table, so this tag accounts for both
  // counts staying editable. It is set before Run because the access is worked out there.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_REPEATPLATEN, "1");
  Run({"", {}, {Sheets(2), Images(3), {DB_ID_PAPERSOURCE, {kM}, kRW, {2, 3}, 2, nullptr}}, {}, false, 0,
       {{0, DB_ID_PAPERSOURCE, kM, 3, false}}, {Access(DB_ID_PAGECOUNT, kM, kRW), Access(DB_ID_XFERCOUNT, kM, kRW)}, {},
       {0}});
}

}  // namespace
