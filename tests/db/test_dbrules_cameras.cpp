// The camera enable rules and the input document, image linkage rules that
// follow the cameras, as rows of the scenario runner.
#include <gtest/gtest.h>

#include "tests/db/test_dbscenario_support.h"

namespace {

using dbscenario::Expect;
using dbscenario::Given;
using dbscenario::Scenario;
using dbscenario::Set;

// Settings that belong to the whole machine, such as the window, the input document and the paper
// source, are kept under this bin; camera settings use bins 2 to 5.
const int kM = DB_BIN_MACHINE;
const EDBACCESS kRW = DB_ACCESS_READWRITE;
const int kOff = DB_ID_CAMERAENABLE_ENUM_FALSE;
const int kOn = DB_ID_CAMERAENABLE_ENUM_TRUE;

// The four cameras of window 0 with their values, bins 2 to 5 in order.
std::vector<Given> Cameras(int a_iBf, int a_iBr, int a_iCf, int a_iCr, std::vector<Given> a_more = {}) {
  // The window setting offers the single value 0 here, so rows built with this helper work with
  // one window. A row about later windows has to give the window setting itself, as the
  // "simduplex" row with windows 0 and 1 does.
  std::vector<Given> given = {{DB_ID_WINDOW, {kM}, kRW, {0}, 0, nullptr}};
  const int values[] = {a_iBf, a_iBr, a_iCf, a_iCr};
  // Bin 2 is the bitonal front, 3 the bitonal rear, 4 the colour front and 5 the colour rear, so
  // bin - 2 indexes the four arguments. Cameras(kOff, kOff, kOff, kOn) therefore switches on bin 5
  // alone.
  for (int bin = 2; bin <= 5; bin++) given.push_back({DB_ID_CAMERAENABLE, {bin}, kRW, {kOff, kOn}, values[bin - 2], nullptr});
  // The further settings follow the window and the cameras in the list, in the order in which the
  // row names them.
  given.insert(given.end(), a_more.begin(), a_more.end());
  return given;
}
// In the rows 1 stands for two-sided input, 2 for the front alone and 3 for the rear alone. The
// row that needs value 4 spells out its own setting, because 4 is not in this list.
Given Input(int a_iValue) { return {DB_ID_INPUTDOCUMENT, {kM}, kRW, {1, 2, 3}, a_iValue, nullptr}; }
// Value 2 is the feeder and 3 the flatbed. Going to 3 limits the input to the front side and
// disables the rear cameras; going back to 2 makes them read-write again.
Given Source(int a_iValue) { return {DB_ID_PAPERSOURCE, {kM}, kRW, {2, 3}, a_iValue, nullptr}; }
// The rows start from 1 and move to 2 for a folded sleeve, 3 for a two-sided one and 5 for a
// one-sided one.
Given Sleeve(int a_iValue) { return {DB_ID_SLEEVEDOCUMENT, {kM}, kRW, {1, 2, 3, 4, 5}, a_iValue, nullptr}; }
// Value 1 means that the images are alike and 2 that they differ. A row starts from the value it
// does not expect, so that a rule which never runs fails the row; the profile load row is the
// exception, as it expects 1 to stay.
Given Different(int a_iValue) { return {DB_ID_IMAGESDIFFERENT, {kM}, kRW, {1, 2}, a_iValue, nullptr}; }

// The four camera values of window 0 and their accesses.
std::vector<Expect> CamerasAre(int a_iBf, int a_iBr, int a_iCf, int a_iCr) {
  const int values[] = {a_iBf, a_iBr, a_iCf, a_iCr};
  std::vector<Expect> expect;
  // Checks window 0 only, with the same bin order as Cameras. What a later window holds needs an
  // expectation of its own, as in the row that adds one for window 1.
  for (int bin = 2; bin <= 5; bin++) expect.push_back({0, DB_ID_CAMERAENABLE, bin, dbscenario::kValue, {values[bin - 2]}});
  return expect;
}
Expect Is(EDBID a_edbid, int a_iBin, int a_iValue) { return {0, a_edbid, a_iBin, dbscenario::kValue, {a_iValue}}; }
// The access goes in as an int because an expectation keeps its wanted result as a list of ints,
// whether it is a value, an access or a list of items.
Expect AccessIs(EDBID a_edbid, int a_iBin, int a_iAccess) {
  return {0, a_edbid, a_iBin, dbscenario::kAccess, {a_iAccess}};
}
// Joins two sets of expectations so that a row can check the four cameras and further settings
// together. Both arguments are taken by value, so the caller's lists stay as they are.
std::vector<Expect> And(std::vector<Expect> a_first, std::vector<Expect> a_more) {
  a_first.insert(a_first.end(), a_more.begin(), a_more.end());
  return a_first;
}

// A row holds a name, the model, the starting settings, a flag, a state, the steps, the
// expectations after the last step, and one status for each step. The fourth and ninth fields stay
// empty here. Rows with the flag set check the default pass and have no steps. The state matters:
// switching off the last camera gives DB_STS_BADARGUMENT with state 0, but status 0 under
// DB_STATE_PROFILELOAD, and then all four cameras are off. A refused step must also leave the
// values untouched, so those rows expect the starting cameras again.
const Scenario kRows[] = {
    {"the last camera of the current window cannot be switched off",
     {},
     Cameras(kOn, kOff, kOff, kOff),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 2, kOff, false}},
     CamerasAre(kOn, kOff, kOff, kOff),
     {},
     {DB_STS_BADARGUMENT}},
    {"while a profile loads the last camera may go off",
     {},
     Cameras(kOn, kOff, kOff, kOff),
     {},
     false,
     DB_STATE_PROFILELOAD,
     {{0, DB_ID_CAMERAENABLE, 2, kOff, false}},
     CamerasAre(kOff, kOff, kOff, kOff),
     {},
     {0}},
    {"two-sided input keeps a rear camera on",
     {},
     Cameras(kOn, kOn, kOff, kOff, {Input(1)}),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 3, kOff, false}},
     CamerasAre(kOn, kOn, kOff, kOff),
     {},
     {DB_STS_BADARGUMENT}},
    {"one-sided input lets the rear camera go off",
     {},
     Cameras(kOn, kOn, kOff, kOff, {{DB_ID_INPUTDOCUMENT, {kM}, kRW, {1, 2, 3, 4}, 4, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 3, kOff, false}},
     CamerasAre(kOn, kOff, kOff, kOff),
     {},
     {0}},
    {"the flatbed with only the colour rear on switches the colour front on and the rears off",
     {},
     Cameras(kOff, kOff, kOff, kOn, {Source(2)}),
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}},
     And(CamerasAre(kOff, kOff, kOn, kOff),
         {AccessIs(DB_ID_CAMERAENABLE, 3, DB_ACCESS_DISABLED), AccessIs(DB_ID_CAMERAENABLE, 5, DB_ACCESS_DISABLED),
          AccessIs(DB_ID_CAMERAENABLE, 4, kRW)}),
     {},
     {0}},
    {"the feeder again makes the rear cameras read-write and leaves them off",
     {},
     Cameras(kOff, kOff, kOff, kOn, {Source(2)}),
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}, {0, DB_ID_PAPERSOURCE, kM, 2, false}},
     And(CamerasAre(kOff, kOff, kOn, kOff),
         {AccessIs(DB_ID_CAMERAENABLE, 3, kRW), AccessIs(DB_ID_CAMERAENABLE, 5, kRW)}),
     {},
     {0, 0}},
    {"two-sided input with only the bitonal front on switches the bitonal rear on",
     {},
     Cameras(kOn, kOff, kOff, kOff, {Input(2)}),
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 1, false}},
     And(CamerasAre(kOn, kOn, kOff, kOff), {{1, DB_ID_CAMERAENABLE, 3, dbscenario::kValue, {0}}}),
     {},
     {0}},
    {"one-sided rear input with both bitonal cameras on switches the front off",
     {},
     Cameras(kOn, kOn, kOff, kOff, {Input(1)}),
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 3, false}},
     CamerasAre(kOff, kOn, kOff, kOff),
     {},
     {0}},
    {"one-sided front input with only rear cameras on: the first front bin takes over, the later sees it",
     {},
     Cameras(kOff, kOn, kOff, kOn, {Input(1)}),
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 2, false}},
     CamerasAre(kOn, kOff, kOff, kOff),
     {},
     {0}},
    {"automatic colour for the front with both front cameras on switches the bitonal front off",
     {},
     Cameras(kOn, kOn, kOn, kOn, {{DB_ID_AUTOCOLORCONTENT, {2, 3, 4, 5}, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_AUTOCOLORCONTENT, 2, 2, false}},
     CamerasAre(kOff, kOn, kOn, kOn),
     {},
     {0}},
    {"a folded sleeve with a grey current camera scans colour on both sides",
     {},
     Cameras(kOn, kOff, kOn, kOff,
             {Sleeve(1), {DB_ID_WINDOWBIN, {kM}, kRW, {0, 1, 2, 3}, 2, nullptr},
              {DB_ID_IMAGEFORMAT, {2}, kRW, {1}, 1, nullptr}, {DB_ID_IMAGEFORMAT, {4, 5}, kRW, {2, 3}, 2, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_IMAGEFORMAT, 5, 3, false}, {0, DB_ID_SLEEVEDOCUMENT, kM, 2, false}},
     And(CamerasAre(kOff, kOff, kOn, kOn), {Is(DB_ID_IMAGEFORMAT, 5, 2), Is(DB_ID_WINDOWBIN, kM, 2)}),
     {},
     {0, 0}},
    {"a folded sleeve with a bw current camera scans bitonal on both sides",
     {},
     Cameras(kOn, kOff, kOn, kOff,
             {Sleeve(1), {DB_ID_WINDOWBIN, {kM}, kRW, {0, 1, 2, 3}, 0, nullptr},
              {DB_ID_IMAGEFORMAT, {2}, kRW, {1}, 1, nullptr}, {DB_ID_IMAGEFORMAT, {4, 5}, kRW, {2, 3}, 2, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 2, false}},
     And(CamerasAre(kOn, kOn, kOff, kOff), {Is(DB_ID_WINDOWBIN, kM, 0)}),
     {},
     {0}},
    {"a bitonal model without duplex keeps only the bitonal front, switched on",
     {"simsimplex", ""},
     Cameras(kOff, kOff, kOn, kOff),
     {},
     true,
     0,
     {},
     {Is(DB_ID_CAMERAENABLE, 2, kOn), AccessIs(DB_ID_CAMERAENABLE, 2, kRW),
      AccessIs(DB_ID_CAMERAENABLE, 3, DB_ACCESS_UNDEFINED), AccessIs(DB_ID_CAMERAENABLE, 4, DB_ACCESS_UNDEFINED),
      AccessIs(DB_ID_CAMERAENABLE, 5, DB_ACCESS_UNDEFINED)},
     {},
     {}},
    {"a model with both kinds keeps the loaded defaults and switches later windows off",
     {"simduplex", ""},
     {{DB_ID_WINDOW, {kM}, kRW, {0, 1}, 0, nullptr}, {DB_ID_CAMERAENABLE, {2, 4}, kRW, {kOff, kOn}, kOn, nullptr}},
     {},
     true,
     0,
     {},
     {{1, DB_ID_CAMERAENABLE, 2, dbscenario::kValue, {kOff}}, AccessIs(DB_ID_CAMERAENABLE, 4, kRW)},
     {},
     {}},
    // Input document, sides different and image merge.
    {"a model without duplex offers only the front side and no image merge",
     {"simsimplex", ""},
     {Input(2), {DB_ID_IMAGEMERGE, {kM}, kRW, {1, 2, 3, 4, 5}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_INPUTDOCUMENT, kM, dbscenario::kDefaultList, {2}}, AccessIs(DB_ID_IMAGEMERGE, kM, 0)},
     {},
     {}},
    {"the input document defaults to the sides the cameras of window 0 scan",
     {"simduplex", ""},
     Cameras(kOff, kOn, kOff, kOff, {Input(1)}),
     {},
     true,
     0,
     {},
     {Is(DB_ID_INPUTDOCUMENT, kM, 3), {0, DB_ID_INPUTDOCUMENT, kM, dbscenario::kList, {1, 2, 3}}},
     {},
     {}},
    {"the flatbed shrinks the input document to the front; the feeder restores the list in order",
     {},
     {Input(1), Source(2)},
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}},
     {Is(DB_ID_INPUTDOCUMENT, kM, 2), {0, DB_ID_INPUTDOCUMENT, kM, dbscenario::kList, {2}}},
     {},
     {0}},
    {"back on the feeder the input document keeps the value it holds",
     {},
     {Input(1), Source(2)},
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}, {0, DB_ID_PAPERSOURCE, kM, 2, false}},
     {Is(DB_ID_INPUTDOCUMENT, kM, 2), {0, DB_ID_INPUTDOCUMENT, kM, dbscenario::kList, {1, 2, 3}}},
     {},
     {0, 0}},
    {"a rear camera switched on makes the input two-sided",
     {},
     Cameras(kOn, kOff, kOff, kOff, {Input(2)}),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 3, kOn, false}},
     {Is(DB_ID_INPUTDOCUMENT, kM, 1)},
     {},
     {0}},
    {"with a single input document the cameras change nothing",
     {},
     Cameras(kOn, kOff, kOff, kOff, {{DB_ID_INPUTDOCUMENT, {kM}, kRW, {2}, 2, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 3, kOn, false}},
     {Is(DB_ID_INPUTDOCUMENT, kM, 2)},
     {},
     {0}},
    {"one-sided rear input enables printing on the rear and disables it on the front",
     {},
     {Input(1), {DB_ID_PRINTONIMAGEFRONT, {kM}, kRW, {1, 2}, 1, nullptr},
      {DB_ID_PRINTONIMAGEREAR, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_INPUTDOCUMENT, kM, 3, false}},
     {AccessIs(DB_ID_PRINTONIMAGEFRONT, kM, DB_ACCESS_READWRITEDISABLED), AccessIs(DB_ID_PRINTONIMAGEREAR, kM, kRW)},
     {},
     {0}},
    {"a two-sided sleeve makes the input two-sided, a one-sided one leaves it",
     {},
     {{DB_ID_INPUTDOCUMENT, {kM}, kRW, {1, 2, 3}, 2, nullptr}, Sleeve(1)},
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 3, false}, {0, DB_ID_SLEEVEDOCUMENT, kM, 5, false}},
     {Is(DB_ID_INPUTDOCUMENT, kM, 1)},
     {},
     {0, 0}},
    {"a folded sleeve makes the sides alike and judges image merge again",
     {},
     Cameras(kOn, kOn, kOff, kOff,
             {Input(1), Sleeve(1), {DB_ID_SIDESDIFFERENT, {kM}, kRW, {1, 2}, 2, nullptr},
              {DB_ID_IMAGEMERGE, {kM}, DB_ACCESS_READWRITEDISABLED, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_SLEEVEDOCUMENT, kM, 2, false}},
     {Is(DB_ID_SIDESDIFFERENT, kM, 1), AccessIs(DB_ID_IMAGEMERGE, kM, kRW)},
     {},
     {0}},
    {"image merge is read-write with one kind on both sides of one window",
     {},
     Cameras(kOn, kOn, kOff, kOff,
             {Input(1), {DB_ID_WINDOWBIN, {kM}, kRW, {0, 1}, 0, nullptr},
              {DB_ID_IMAGEMERGE, {kM}, DB_ACCESS_READWRITEDISABLED, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_WINDOWBIN, kM, 1, false}},
     {AccessIs(DB_ID_IMAGEMERGE, kM, kRW)},
     {},
     {0}},
    {"image merge is disabled with a grey colour front and an RGB colour rear",
     {},
     Cameras(kOff, kOff, kOn, kOn,
             {Input(1), {DB_ID_WINDOWBIN, {kM}, kRW, {2, 3}, 2, nullptr},
              {DB_ID_IMAGEFORMAT, {4}, kRW, {2, 3}, 2, nullptr}, {DB_ID_IMAGEFORMAT, {5}, kRW, {2, 3}, 3, nullptr},
              {DB_ID_IMAGEMERGE, {kM}, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_WINDOWBIN, kM, 3, false}},
     {AccessIs(DB_ID_IMAGEMERGE, kM, DB_ACCESS_READWRITEDISABLED)},
     {},
     {0}},
    {"image merge is disabled with both kinds on one side",
     {},
     Cameras(kOn, kOn, kOn, kOff,
             {Input(1), {DB_ID_WINDOWBIN, {kM}, kRW, {0, 1}, 0, nullptr},
              {DB_ID_IMAGEMERGE, {kM}, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_WINDOWBIN, kM, 1, false}},
     {AccessIs(DB_ID_IMAGEMERGE, kM, DB_ACCESS_READWRITEDISABLED)},
     {},
     {0}},
    {"both kinds switched on for one side make the images different",
     {},
     Cameras(kOn, kOff, kOff, kOff, {Different(1)}),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 4, kOn, false}},
     {Is(DB_ID_IMAGESDIFFERENT, kM, 2)},
     {},
     {0}},
    {"one kind per side again makes the images alike",
     {},
     Cameras(kOn, kOff, kOn, kOff, {Different(2)}),
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 4, kOff, false}},
     {Is(DB_ID_IMAGESDIFFERENT, kM, 1)},
     {},
     {0}},
    {"automatic colour detection in any bin makes the images different",
     {},
     Cameras(kOn, kOff, kOff, kOff, {Different(1), {DB_ID_AUTOCOLORCONTENT, {2, 3, 4, 5}, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_AUTOCOLORCONTENT, 3, 2, false}},
     {Is(DB_ID_IMAGESDIFFERENT, kM, 2)},
     {},
     {0}},
    {"patch toggling makes the images different",
     {},
     Cameras(kOn, kOff, kOff, kOff, {Different(1), {DB_ID_TOGGLEPATCH, {kM}, kRW, {1, 2}, 1, nullptr}}),
     {},
     false,
     0,
     {{0, DB_ID_TOGGLEPATCH, kM, 2, false}},
     {Is(DB_ID_IMAGESDIFFERENT, kM, 2)},
     {},
     {0}},
    {"while a profile loads the images keep the value it brings",
     {},
     Cameras(kOn, kOff, kOff, kOff, {Different(1)}),
     {},
     false,
     DB_STATE_PROFILELOAD,
     {{0, DB_ID_CAMERAENABLE, 4, kOn, false}},
     {Is(DB_ID_IMAGESDIFFERENT, kM, 1)},
     {},
     {0}},
    {"image merge from the model's list keeps its words in value order",
     {"simduplex", "<enum><id>imagemerge</id><value>4</value><value>1</value></enum>"},
     {{DB_ID_IMAGEMERGE, {kM}, kRW, {1, 2, 3, 4, 5}, 3, nullptr}},
     {},
     true,
     0,
     {},
     {AccessIs(DB_ID_IMAGEMERGE, kM, DB_ACCESS_READWRITEDISABLED), {0, DB_ID_IMAGEMERGE, kM, dbscenario::kList, {1, 4}},
      Is(DB_ID_IMAGEMERGE, kM, 1)},
     {},
     {}},
};

// The runner supplies the database and the checks, and the parameter interface supplies the row.
// GoogleTest builds a new fixture object for each row, so a row must not rely on what an earlier
// one left in the fixture.
class CameraRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(CameraRules, Row) { Run(GetParam()); }

// No name function is given, so GoogleTest numbers the tests by position from 0:
// Rows/CameraRules.Row/1 is the profile load row. Inserting a row renumbers those after it, which
// matters to anyone who filters by number.
INSTANTIATE_TEST_SUITE_P(Rows, CameraRules, ::testing::ValuesIn(kRows));

// These tests have no row parameter. They use Run to build the starting state and then do what a
// row cannot express, such as setting a configuration switch beforehand or calling a datum
// directly afterwards.
class CameraSteps : public dbscenario::Runner {};

TEST_F(CameraSteps, ForceAllowRearOnlyLiftsTheTwoSidedCheck) {
  // The switch is set before Run, because Run applies the step that it has to influence.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_ALLOWREARONLY, "1");
  // This is the step of the row "two-sided input keeps a rear camera on", which is refused there.
  // With the switch set the expected status is 0; the expectations are left empty, so the status
  // is what this test checks.
  Run({"", {}, Cameras(kOn, kOn, kOff, kOff, {Input(1)}), {}, false, 0, {{0, DB_ID_CAMERAENABLE, 3, kOff, false}},
       {}, {}, {0}});
}

// Starting with both bitonal cameras on, the scanned sides go from both to front, back to both,
// and then to rear. Only the end is checked, where the input document has to be 3.
TEST_F(CameraSteps, TheInputDocumentFollowsTheSidesTheCamerasScan) {
  // Without this switch the first step would be refused, since the input is still two-sided while
  // the rear camera goes off.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_ALLOWREARONLY, "1");
  Run({"", {}, Cameras(kOn, kOn, kOff, kOff, {Input(1)}), {}, false, 0,
       {{0, DB_ID_CAMERAENABLE, 3, kOff, false}, {0, DB_ID_CAMERAENABLE, 3, kOn, false},
        {0, DB_ID_CAMERAENABLE, 2, kOff, false}},
       {Is(DB_ID_INPUTDOCUMENT, kM, 3)}, {}, {0, 0, 0}});
  // Bin 3 is the one camera left on after Run. The switch lifts the two-sided check but not the
  // rule that one camera has to stay on, so this step is refused.
  EXPECT_EQ(Apply({0, DB_ID_CAMERAENABLE, 3, kOff, false}), DB_STS_BADARGUMENT) << "the last camera stays on";
}

TEST_F(CameraSteps, CameraEnablesNeverCountAsDifferent) {
  // There are no steps and no expectations: Run is used here just to put the cameras in place for
  // the direct calls below.
  Run({"", {}, Cameras(kOn, kOff, kOff, kOff), {}, false, 0, {}, {}, {}, {}});
  CDbDatum* camera = CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, 2);
  // Compare returns true when two values count as different. On and off plainly differ, so false
  // here shows that the camera enable has its own comparison; the equal pair below would give
  // false with an ordinary one as well.
  EXPECT_FALSE(camera->Compare(kOn, kOff));
  EXPECT_FALSE(camera->Compare(kOn, kOn));
}

TEST_F(CameraSteps, PreviewAndAnAccessOtherThanReadWriteSendNoMerge) {
  // Merge holds 3 throughout the test. Just the preview mode and the access change, so a 1 in the
  // captured text comes from the rule and not from the stored value.
  Run({"", {}, {{DB_ID_PREVIEWMODE, {kM}, kRW, {1, 2}, 1, nullptr}, {DB_ID_IMAGEMERGE, {kM}, kRW, {1, 2, 3}, 3, nullptr}},
       {}, false, 0, {}, {}, {}, {}});
  CDbDatum* merge = CDbDatum::DbDatumFind(0, DB_ID_IMAGEMERGE, kM);
  merge->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  // The base case comes first: with preview at 1 and read-write access the held value is sent as
  // it is. Without it the two checks for 1 below would prove little.
  EXPECT_NE(CaptureXml({{DB_ID_IMAGEMERGE, kM}}).find("<imagemerge>3</imagemerge>"), std::string::npos);
  // In preview mode 1 is sent, the value that stands for no merge, although the setting still
  // holds 3.
  CDbDatum::DbDatumFind(0, DB_ID_PREVIEWMODE, kM)->SetCurrentLong(2);
  EXPECT_NE(CaptureXml({{DB_ID_IMAGEMERGE, kM}}).find("<imagemerge>1</imagemerge>"), std::string::npos);
  // Preview goes back to 1 so that the last check depends on the access alone.
  CDbDatum::DbDatumFind(0, DB_ID_PREVIEWMODE, kM)->SetCurrentLong(1);
  merge->SetAccess(DB_ACCESS_READWRITEDISABLED);
  EXPECT_NE(CaptureXml({{DB_ID_IMAGEMERGE, kM}}).find("<imagemerge>1</imagemerge>"), std::string::npos);
}

}  // namespace
