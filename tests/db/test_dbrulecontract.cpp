// The contract between the passes and the setting classes, as rows of the
// scenario runner: which datums the passes visit, what a rule's own store
// does, what a rule reads during a pass, which datum counts as modified, the
// forced set, the model's constraint and the camera-bin support test, on
// databases of the two simulated models.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;
using dbscenario::Rule;

// Machine-level enums the rows use as plain settings or rule doubles.
const EDBID kA = DB_ID_ACDLEARNMODE;   // 1
// The setting the pass rows change, so its own journal line, "current 3/1 modified=1", appears
// only where a row also gives it a rule double. Journal lines name a datum by identifier and bin,
// which ties the expected strings to these numbers: a different constant here means new strings in
// the rows.
const EDBID kB = DB_ID_ADFACTIVEFEED;  // 3
// The third party of the rows: the datum without access, the target of a rule's store, or the
// value a rule reads. It is not the datum handed to Apply, so any journal line with 4/1 comes from
// a pass started by another setting.
const EDBID kC = DB_ID_ADFSEPARATION;  // 4

// A driver word of the rows' own for the resolution, so that the host's
// constraint keys ("app_resolution...") meet no list of the model's.
const char kOwnDriverWord[] = "resolution";

// The closing list of a row holds one status per change, in the same order, so both grow together.
// Range row, 1 to 100 in steps of 7: 100 passes as the upper end although the grid stops at 99, 98
// fails because 97 is no multiple of 7, 8 passes as 1 + 7, and 0 lies below the minimum; the value
// left is 8, the last one accepted. Constrain row: of 2, 4, 8 and 12 the model's words keep 12 and
// 8 in that order, and the current 4, no longer listed, gives way to 12.
const Scenario kScenarios[] = {
    {"a datum with access 0 gets no FixCurrent",
     {},
     {{kA, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
      {kB, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
      {kC, {kM}, DB_ACCESS_UNDEFINED, {1, 2}, 1, nullptr}},
     {{kA, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}, {kC, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}},
     false,
     0,
     {{0, kB, kM, 2, false}},
     {{0, kB, kM, dbscenario::kValue, {2}}},
     {"pass", "current 1/1 modified=0"},
     {0}},
    {"a rule's store starts no pass",
     {},
     {{kA, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
      {kB, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
      {kC, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}},
     {{kA, kM, kC, kM, 2, DB_ID_UNDEFINED, 0}, {kC, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}},
     false,
     0,
     {{0, kB, kM, 2, false}},
     {{0, kC, kM, dbscenario::kValue, {2}}},
     {"pass", "current 1/1 modified=0", "current 4/1 modified=0"},
     {0}},
    {"the changed datum's own FixCurrent runs, modified for it alone",
     {},
     {{kA, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}, {kB, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}},
     {{kA, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}, {kB, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}},
     false,
     0,
     {{0, kB, kM, 2, false}},
     {},
     {"pass", "current 1/1 modified=0", "current 3/1 modified=1"},
     {0}},
    {"a proxy's change is modified for no window-0 datum",
     {},
     {{DB_ID_FRAMEWIDTH, {DB_BIN_BITONAL_FRONT}, DB_ACCESS_READWRITE, {100, 200}, 100, nullptr}},
     {{DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}},
     false,
     0,
     {{3, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, 200, false}, {0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, 200, false}},
     {{3, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, dbscenario::kValue, {200}},
      {4, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, dbscenario::kValue, {0}},
      {0, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, dbscenario::kValue, {200}},
      {3, DB_ID_FRAMEWIDTH, DB_BIN_BITONAL_FRONT, dbscenario::kAccess, {DB_ACCESS_READWRITE}}},
     {"pass", "current 112/2 modified=0", "pass", "current 112/2 modified=1"},
     {0, 0}},
    {"a forced set runs only its own FixCurrent, with no modified datum",
     {},
     {{kA, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}, {kB, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}},
     {{kA, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}, {kB, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}},
     false,
     0,
     {{0, kB, kM, 2, true}},
     {{0, kB, kM, dbscenario::kValue, {2}}},
     {"current 3/1 modified=0"},
     {0}},
    {"constrain keeps the model's words in the store's order, not the setting's",
     {"simsimplex",
      "<enum><id>app_resolution_action</id><value>constrain</value></enum>"
      "<enum><id>app_resolution</id><value>300_dpi</value><value>1200_dpi</value></enum>"},
     {{DB_ID_XRESOLUTION, {DB_BIN_BITONAL_FRONT}, DB_ACCESS_READWRITE, {2, 4, 8, 12}, 4, kOwnDriverWord}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, dbscenario::kDefaultList, {12, 8}},
      {0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, dbscenario::kList, {12, 8}},
      {0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, dbscenario::kValue, {12}}},
     {},
     {}},
    {"constrain with no word in the current list constrains nothing",
     {"simsimplex",
      "<enum><id>app_resolution_action</id><value>constrain</value></enum>"
      "<enum><id>app_resolution</id><value>600_dpi</value></enum>"},
     {{DB_ID_XRESOLUTION, {DB_BIN_BITONAL_FRONT}, DB_ACCESS_READWRITE, {2, 4, 8}, 4, kOwnDriverWord}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, dbscenario::kDefaultList, {2, 4, 8}},
      {0, DB_ID_XRESOLUTION, DB_BIN_BITONAL_FRONT, dbscenario::kList, {2, 4, 8}}},
     {},
     {}},
    {"bitonal without duplex drops the rear bin only",
     {"simsimplex"},
     {{DB_ID_XRESOLUTION, {2, 3, 4}, DB_ACCESS_READWRITE, {100, 200}, 100, nullptr},
      {DB_ID_BRIGHTNESS, {2, 3}, DB_ACCESS_READWRITE, {0, 100, 1}, 50, nullptr}},
     {},
     true,
     0,
     {},
     {{0, DB_ID_XRESOLUTION, 2, dbscenario::kAccess, {DB_ACCESS_READWRITE}},
      {0, DB_ID_XRESOLUTION, 3, dbscenario::kAccess, {DB_ACCESS_UNDEFINED}},
      {0, DB_ID_XRESOLUTION, 4, dbscenario::kAccess, {DB_ACCESS_UNDEFINED}},
      {0, DB_ID_BRIGHTNESS, 2, dbscenario::kAccess, {DB_ACCESS_READWRITE}},
      {0, DB_ID_BRIGHTNESS, 3, dbscenario::kAccess, {DB_ACCESS_UNDEFINED}}},
     {},
     {}},
    {"range validation: the ends pass off the grid, inner values must sit on it",
     {},
     {{DB_ID_BRIGHTNESS, {2}, DB_ACCESS_READWRITE, {1, 100, 7}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_BRIGHTNESS, 2, 100, false}, {0, DB_ID_BRIGHTNESS, 2, 98, false}, {0, DB_ID_BRIGHTNESS, 2, 8, false},
      {0, DB_ID_BRIGHTNESS, 2, 0, false}},
     {{0, DB_ID_BRIGHTNESS, 2, dbscenario::kValue, {8}}, {0, DB_ID_BRIGHTNESS, 2, dbscenario::kRange, {1, 100, 7}}},
     {},
     {0, DB_STS_BADVALUE, 0, DB_STS_BADVALUE}},
    {"an enum with an empty list refuses every value but its unchanged one, which is skipped",
     {},
     {{DB_ID_ADDBORDER, {2}, DB_ACCESS_READWRITE, {}, 0, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_ADDBORDER, 2, 1, false}, {0, DB_ID_ADDBORDER, 2, 2, false}, {0, DB_ID_ADDBORDER, 2, 0, false}},
     {{0, DB_ID_ADDBORDER, 2, dbscenario::kValue, {0}}},
     {},
     {DB_STS_BADVALUE, DB_STS_BADVALUE, DB_STS_SUCCESS}},
    {"read-only is modifiable only while a profile is applied",
     {},
     {{kA, {kM}, DB_ACCESS_READONLY, {1, 2}, 1, nullptr}, {kB, {kM}, DB_ACCESS_HIDDEN, {1, 2}, 1, nullptr}},
     {},
     false,
     DB_STATE_PROFILELOAD,
     {{0, kA, kM, 2, false}, {0, kB, kM, 2, false}},
     {{0, kA, kM, dbscenario::kValue, {2}}, {0, kB, kM, dbscenario::kValue, {1}}},
     {},
     {0, DB_STS_NOTAVAILABLE}},
    {"read-only refuses outside a profile",
     {},
     {{kA, {kM}, DB_ACCESS_READONLY, {1, 2}, 1, nullptr}, {kB, {kM}, DB_ACCESS_READWRITEHIDDEN, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, kA, kM, 2, false}, {0, kB, kM, 2, false}},
     {{0, kA, kM, dbscenario::kValue, {1}}, {0, kB, kM, dbscenario::kValue, {2}}},
     {},
     {DB_STS_NOTAVAILABLE, 0}},
};

// Googletest builds a new fixture object for each row, so nothing kept in members passes from one
// row to the next.
class RuleContract : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

// A row is the whole test: its changes, expected values, journal and statuses all go through Run,
// so a new case needs a new row and no new code.
TEST_P(RuleContract, Row) { Run(GetParam()); }

// Rows are numbered by their position in the table, so one inserted in the middle renumbers those
// after it for anybody filtering tests by number.
INSTANTIATE_TEST_SUITE_P(Rows, RuleContract, ::testing::ValuesIn(kScenarios));

// For checks that must act after Run has returned, such as registering a callback or changing an
// access, which a row has no field for. It takes no parameter, so its tests are written with
// TEST_F.
class RuleContractSteps : public dbscenario::Runner {};

// Two models are built one after the other in a single test, to show that the model's own entries
// differ while the common one stays the same.
TEST_F(RuleContractSteps, TheDatabaseHoldsTheLibrarysSectionOfTheModel) {
  struct Case {
    const char* szModel;
    const char* szDialog;
    // Whether the model has a "duplex" entry at all; the entry's content is not compared.
    bool blDuplex;
  } cases[] = {{"simduplex", "Simulated duplex scanner with flatbed", true},
               {"simsimplex", "Simulated simplex bitonal feeder scanner", false}};
  for (const Case& c : cases) {
    Build({c.szModel});
    // An ASSERT that fails inside Build leaves only Build, so the test has to stop here itself
    // before it uses m_database.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_STREQ(m_database->ConfigGetString("modelnamedialog", DB_CONFIG_TARGET_NONE), c.szDialog);
    EXPECT_EQ(m_database->ConfigExists("duplex", DB_CONFIG_TARGET_NONE), c.blDuplex) << c.szModel;
    // The same maximum is expected for both models, which is why it is written here and not as a
    // field of Case.
    EXPECT_EQ(m_database->ConfigRangeGetMax("zoomtofitwidth", DB_CONFIG_TARGET_NONE), 21300) << "the common section";
    // The first model's database has to be gone before the next Build, so that the second round
    // reads only its own model's entries.
    m_database.reset();
  }
}

// A rule reading a setting during a pass must get the stored value. The rule double of kA reads
// kC, which starts at 2 and has a get callback that would count any request to the device.
TEST_F(RuleContractSteps, NoGetCallbackDuringThePass) {
  dbtest::CallbackLog calls;
  // The list of changes is empty on purpose: Run only sets the scene, and the change follows once
  // the callback is in place.
  Scenario scenario = {"a rule reads a device-owned value",
                       {},
                       {{kA, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
                        {kB, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
                        {kC, {kM}, DB_ACCESS_READWRITE, {1, 2}, 2, nullptr}},
                       {{kA, kM, DB_ID_UNDEFINED, 0, 0, kC, kM}},
                       false,
                       0,
                       {},
                       {},
                       {},
                       {}};
  // Has to come before the lookup below, since Run sets up the datum that is looked up.
  Run(scenario);
  CDbDatum* device = CDbDatum::DbDatumFind(0, kC, kM);
  // Registered after Run, so that reads made while setting up cannot add to the count.
  device->RegisterCallback(DB_CALLBACK_GETLONG, dbtest::CallbackLog::Record, &calls);
  // Moves kB from 1 to 2, a real change within its list, and so starts the pass in which kA's rule
  // reads kC.
  EXPECT_EQ(Apply({0, kB, kM, 2, false}), 0);
  // The journal is compared as a whole: one pass, one FixCurrent and the stored 2, with no further
  // line allowed.
  EXPECT_EQ(dbscenario::g_journal, (std::vector<std::string>{"pass", "current 1/1 modified=0", "read 2"}));
  EXPECT_EQ(calls.iCalls, 0);
  // The counter-check: the same datum read outside a pass does reach the callback. Without it, the
  // zero above could also mean that the registration had no effect.
  device->GetCurrentLong();
  EXPECT_EQ(calls.iCalls, 1) << "outside the pass the device is asked";
}

// Access is looked at anew in each pass. With access undefined kA is left out of the first pass,
// whose journal is just "pass"; once it has read-write access, the next pass visits it.
TEST_F(RuleContractSteps, AccessGivenLaterBringsTheDatumIntoTheNextPass) {
  Scenario scenario = {"",
                       {},
                       {{kA, {kM}, DB_ACCESS_UNDEFINED, {1, 2}, 1, nullptr},
                        {kB, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr}},
                       {{kA, kM, DB_ID_UNDEFINED, 0, 0, DB_ID_UNDEFINED, 0}},
                       false,
                       0,
                       {{0, kB, kM, 2, false}},
                       {},
                       {"pass"},
                       {0}};
  Run(scenario);
  CDbDatum::DbDatumFind(0, kA, kM)->SetAccess(DB_ACCESS_READWRITE);
  // Run's own change has already written "pass", which would otherwise stand in front of the lines
  // expected below.
  dbscenario::g_journal.clear();
  // Run left kB at 2, so going back to 1 is a change again; an unchanged value would be skipped
  // and start no pass.
  EXPECT_EQ(Apply({0, kB, kM, 1, false}), 0);
  EXPECT_EQ(dbscenario::g_journal, (std::vector<std::string>{"pass", "current 1/1 modified=0"}));
}

// Follows a stored value into the XML for the device: the resolution goes from 4 to 8 and must
// come out as the word 300_dpi, not as the number.
TEST_F(RuleContractSteps, CapturesTheDeviceConfigurationArguments) {
  Scenario scenario = {"",
                       {"simsimplex"},
                       {{DB_ID_XRESOLUTION, {2}, DB_ACCESS_READWRITE, {4, 8}, 4, nullptr}},
                       {},
                       false,
                       0,
                       {{0, DB_ID_XRESOLUTION, 2, 8, false}},
                       {},
                       {},
                       {0}};
  Run(scenario);
  // Set after Run, when the datum exists, and before the capture that is to contain it.
  CDbDatum::DbDatumFind(0, DB_ID_XRESOLUTION, 2)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  std::string xml = CaptureXml({{DB_ID_XRESOLUTION, 2}});
  // Only this element is searched for, so other content of the XML may change without breaking the
  // test; the full text is printed on failure.
  EXPECT_NE(xml.find("<imageresolutionx>300_dpi</imageresolutionx>"), std::string::npos) << xml;
}

}  // namespace
