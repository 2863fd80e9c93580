// The cropping mode and the settings that follow it (deskew, border), the
// backgrounds and the rotation, as rows of the scenario runner.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbscenario;
using namespace dbrules;

const EDBACCESS kDisabled = DB_ACCESS_DISABLED;
// The rows rely on 1 for automatic, 2 for fixed, 3 for relative, 5 for long paper and 7 for none.
// This vector is built at run time in order of definition, so it must stay above kRows, whose
// entries copy it through Modes.
const std::vector<int> kModes = {1, 4, 8, 9, 2, 3, 5, 7};

// The same starting mode goes into each bin named. The default covers the four camera bins; the
// row that checks the model's own list passes bin 2 alone.
Given Modes(int a_iValue, std::vector<int> a_bins = kCameraBins) {
  return {DB_ID_CROPPINGMODE, a_bins, kRW, kModes, a_iValue, nullptr};
}
// For deskew, as for the border below, 1 is off and 2 is on; the capture tests see them as false
// and true.
Given Deskew(int a_iValue) { return {DB_ID_AUTOMATICDESKEW, kCameraBins, kRW, {2, 1}, a_iValue, nullptr}; }
Given Border(int a_iValue) { return {DB_ID_ADDBORDER, kCameraBins, kRW, {2, 1}, a_iValue, nullptr}; }
// Long paper is shared between the bins, so a row about entering or leaving it has to check each
// camera bin, not just the one that was changed.
std::vector<Expect> AllModes(int a_iValue) {
  std::vector<Expect> expect;
  for (int bin : kCameraBins) expect.push_back(Value(DB_ID_CROPPINGMODE, bin, a_iValue));
  return expect;
}

// Bins 2 and 4 are the front in bitonal and colour, 3 and 5 the rear. Modes are linked across bins
// only on entering or leaving long paper: from 5 everywhere, setting bin 2 to 3 moves the four
// bins to 3, but from 1 it leaves bins 3 and 5 at 1. When another setting ends long paper, the
// bins fall back to 2. Deskew follows its own bin: fixed forces 1, relative forces 2, both
// disabling it, and none leaves it alone. Rows passing true have no steps and check what the model
// alone decides.
const Scenario kRows[] = {
    {"long paper in the colour rear reaches all four bins",
     {},
     {Modes(1)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 5, 5, false}},
     AllModes(5),
     {},
     {0}},
    {"relative in the bitonal front then takes all four bins out of long paper",
     {},
     {Modes(1)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 5, 5, false}, {0, DB_ID_CROPPINGMODE, 2, 3, false}},
     AllModes(3),
     {},
     {0, 0}},
    {"a change outside long paper stays in its bin",
     {},
     {Modes(1)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 3, false}},
     {Value(DB_ID_CROPPINGMODE, 2, 3), Value(DB_ID_CROPPINGMODE, 3, 1), Value(DB_ID_CROPPINGMODE, 5, 1)},
     {},
     {0}},
    {"a sheet count ends long paper in every bin; no count leaves it",
     {},
     {Modes(5), {DB_ID_PAGECOUNT, {kM}, kRW, {0, 100, 1}, 0, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_PAGECOUNT, kM, 10, false}},
     AllModes(2),
     {},
     {0}},
    {"the flatbed ends long paper",
     {},
     {Modes(5), {DB_ID_PAPERSOURCE, {kM}, kRW, {2, 3}, 2, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}},
     AllModes(2),
     {},
     {0}},
    {"patch toggling ends long paper",
     {},
     {Modes(5), {DB_ID_TOGGLEPATCH, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_TOGGLEPATCH, kM, 2, false}},
     AllModes(2),
     {},
     {0}},
    {"an automatic edge fill in the colour front crops that bin automatically with deskew",
     {},
     {Modes(2), Deskew(1), {DB_ID_IMAGEEDGEFILL, kCameraBins, kRW, {1, 4, 5}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_IMAGEEDGEFILL, 4, 5, false}},
     {Value(DB_ID_CROPPINGMODE, 4, 1), Value(DB_ID_AUTOMATICDESKEW, 4, 2), Access(DB_ID_AUTOMATICDESKEW, 4, kRW),
      Value(DB_ID_CROPPINGMODE, 2, 2), Value(DB_ID_AUTOMATICDESKEW, 2, 1)},
     {},
     {0}},
    {"fixed cropping turns deskew off and disables it",
     {},
     {Modes(1), Deskew(2)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 2, false}},
     {Value(DB_ID_AUTOMATICDESKEW, 2, 1), Access(DB_ID_AUTOMATICDESKEW, 2, kDisabled), Value(DB_ID_AUTOMATICDESKEW, 3, 2),
      Access(DB_ID_AUTOMATICDESKEW, 3, kRW)},
     {},
     {0}},
    {"relative cropping turns deskew on and disables it",
     {},
     {Modes(1), Deskew(1)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 3, false}},
     {Value(DB_ID_AUTOMATICDESKEW, 2, 2), Access(DB_ID_AUTOMATICDESKEW, 2, kDisabled)},
     {},
     {0}},
    {"cropping mode none is unrecognised: deskew keeps its value and access",
     {},
     {Modes(1), Deskew(2)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 7, false}},
     {Value(DB_ID_AUTOMATICDESKEW, 2, 2), Access(DB_ID_AUTOMATICDESKEW, 2, kRW)},
     {},
     {0}},
    {"long paper switches the border off in every bin",
     {},
     {Modes(1), Border(2)},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 3, 5, false}},
     {Value(DB_ID_ADDBORDER, 2, 1), Access(DB_ID_ADDBORDER, 2, kDisabled), Value(DB_ID_ADDBORDER, 5, 1)},
     {},
     {0}},
    {"the cropping modes are those the model lists",
     {"simduplex",
      "<enum><id>imagecroppingmode</id><value>automatic</value><value>fixed</value><value>longpaper</value></enum>"},
     {Modes(1, {2})},
     {},
     true,
     0,
     {},
     {{0, DB_ID_CROPPINGMODE, 2, dbscenario::kList, {1, 2, 5}}},
     {},
     {}},
    {"one feeder background is read-only; none listed for the rear leaves the rear unsupported",
     {"simduplex", "<enum><id>background</id><value>white</value></enum>"},
     {{DB_ID_BACKGROUND, kCameraBins, kRW, {1, 2}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {Access(DB_ID_BACKGROUND, 2, DB_ACCESS_READONLY), {0, DB_ID_BACKGROUND, 2, dbscenario::kList, {2}},
      Access(DB_ID_BACKGROUND, 3, DB_ACCESS_UNDEFINED), Access(DB_ID_BACKGROUND, 5, DB_ACCESS_UNDEFINED)},
     {},
     {}},
    {"a front background follows the other kind of the same side only",
     {},
     {{DB_ID_BACKGROUND, kCameraBins, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_BACKGROUND, 2, 2, false}},
     {Value(DB_ID_BACKGROUND, 4, 2), Value(DB_ID_BACKGROUND, 3, 1)},
     {},
     {0}},
    {"a model without flatbed has no flatbed background",
     {"simsimplex", ""},
     {{DB_ID_BACKGROUNDPLATEN, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {Access(DB_ID_BACKGROUNDPLATEN, kM, DB_ACCESS_UNDEFINED)},
     {},
     {}},
};

class CroppingRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CroppingRules, Row) { Run(GetParam()); }

// These tests are numbered by row index as well, so a failure is easiest to match to its row by
// the title.
INSTANTIATE_TEST_SUITE_P(Rows, CroppingRules, ::testing::ValuesIn(kRows));

// A plain fixture for tests that compare the stored settings with the XML sent to the device,
// which the rows do not look at.
class CroppingSteps : public dbscenario::Runner {};

TEST_F(CroppingSteps, AFixedPreviewSendsNoDeskewNoRotationNoBorderAndFixedCropping) {
  // Deskew and border are stored as 2 (on) and rotation as 3, yet with the preview on they must go
  // out as false, false and 0_degrees. The difference lies in what is sent, so the test reads the
  // XML and lists no expected values for Run.
  Run({"", {}, {{DB_ID_PREVIEWMODE, {kM}, kRW, {1, 2}, 2, nullptr}, Modes(2), Deskew(2), Border(2),
                {DB_ID_ORTHOGONALROTATE, kCameraBins, kRW, {1, 2, 3}, 3, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  // One list serves both for marking the data and for capturing it, so the two cannot drift apart.
  // Bin 2 stands for the camera bins, which were given equal values.
  std::vector<std::pair<EDBID, int>> cells = {
      {DB_ID_AUTOMATICDESKEW, 2}, {DB_ID_ORTHOGONALROTATE, 2}, {DB_ID_ADDBORDER, 2}, {DB_ID_CROPPINGMODE, 2}};
  // Each cell gets its device data before the single capture below, which then covers the four
  // settings together.
  for (const auto& cell : cells) CDbDatum::DbDatumFind(0, cell.first, cell.second)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml(cells);
  // The elements are searched for one by one, so their order in the XML does not matter. EXPECT
  // keeps the loop going after a miss, and the message names the element that was not found.
  for (const char* element : {"<imagedeskew>false</imagedeskew>", "<imagerotateorthogonal>0_degrees</imagerotateorthogonal>",
                              "<addborder>false</addborder>", "<imagecroppingmode>fixed</imagecroppingmode>"})
    EXPECT_NE(xml.find(element), std::string::npos) << element << " in " << xml;
}

TEST_F(CroppingSteps, OutsidePreviewTheValuesGoOut) {
  // The counterpart of the preview test: no preview mode is given, so rotation 3 goes out as
  // 90_degrees, deskew 2 as true and mode 3 as relative.
  Run({"", {}, {Modes(3), Deskew(2), {DB_ID_ORTHOGONALROTATE, kCameraBins, kRW, {1, 2, 3}, 3, nullptr}}, {}, false, 0,
       {}, {}, {}, {}});
  // The border is left out because this test gives it no starting value.
  std::vector<std::pair<EDBID, int>> cells = {{DB_ID_AUTOMATICDESKEW, 2}, {DB_ID_ORTHOGONALROTATE, 2}, {DB_ID_CROPPINGMODE, 2}};
  for (const auto& cell : cells) CDbDatum::DbDatumFind(0, cell.first, cell.second)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml(cells);
  // Relative is chosen here because the preview test expects fixed; an output stuck on fixed
  // cropping would fail.
  for (const char* element : {"<imagedeskew>true</imagedeskew>", "<imagerotateorthogonal>90_degrees</imagerotateorthogonal>",
                              "<imagecroppingmode>relative</imagecroppingmode>"})
    EXPECT_NE(xml.find(element), std::string::npos) << element << " in " << xml;
}

}  // namespace
