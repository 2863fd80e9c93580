// The paper source and feeder rules as rows of the scenario runner.
#include <gtest/gtest.h>

#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbscenario;
using namespace dbrules;

// Checks how a model's lists narrow the paper source and other feeder settings, how a change
// elsewhere moves the paper source, and which word is written to the device for it. The table rows
// cover the first two through Run. The step tests call Run just to fill the store, then set a
// paper source and read its word back from the captured XML. In between they switch the firmware
// target or the database state, which lasts until it is switched back, so the order of their lines
// matters. The paper source numbers are the same throughout: 1 automatic, 2 feeder, 3 flatbed, 4
// an elevator and 10 its twin on a flatbed model.
Given Source(std::vector<int> a_items, int a_iValue) { return {DB_ID_PAPERSOURCE, {kM}, kRW, a_items, a_iValue, nullptr}; }

// The directory string marks the model as having a flatbed part. The paper source list itself
// names just the feeder and the elevator, while the default names the flatbed. The row that uses
// this text therefore expects 2, 4, 3, 1, 10 in that order, and a value that moves from the
// feeder, 2, to the flatbed, 3.
const char kFlatbedModel[] =
    "<string><id>modeldirectoryflatbed</id><value>flatbed</value></string>"
    "<enum><id>papersource</id><value>adf</value><value>elevator500</value></enum>"
    "<enum><id>papersourcedefaultflatbed</id><value>flatbed</value></enum>";

// Rows with an empty model skip the model-load pass and test one change against the given lists.
// Cropping mode 5, long paper, moves the paper source from 3 to 2, while mode 2 leaves it at 3.
// Rows with a model test narrowing, where a value that is no longer offered falls back to the
// first entry: destination 1 becomes 2 once the list is 2, 3, and a paper-jam value of 3 becomes 2
// because the list begins with 2. A setting for which the model lists nothing can end with access
// 0, as separation does.
const Scenario kRows[] = {
    {"a feeder-only model listing only the feeder ends with it alone, disabled",
     {"simsimplex", "<enum><id>papersource</id><value>adf</value></enum>"},
     {Source({2}, 2)},
     {},
     true,
     0,
     {},
     {List(DB_ID_PAPERSOURCE, kM, {2}), Value(DB_ID_PAPERSOURCE, kM, 2),
      Access(DB_ID_PAPERSOURCE, kM, DB_ACCESS_READWRITEDISABLED)},
     {},
     {}},
    {"a flatbed model with feeder and elevator gains the flatbed, automatic and the elevator's twin",
     {"simduplex", kFlatbedModel},
     {Source({2, 4, 3}, 2)},
     {},
     true,
     0,
     {},
     {List(DB_ID_PAPERSOURCE, kM, {2, 4, 3, 1, 10}), Value(DB_ID_PAPERSOURCE, kM, 3), Access(DB_ID_PAPERSOURCE, kM, kRW)},
     {},
     {}},
    {"a destination the model does not offer gives way to the first one it lists",
     {"simsimplex", "<enum><id>paperdestination</id><value>lowertray</value><value>rearexit</value></enum>"},
     {{DB_ID_PAPERDESTINATION, {kM}, kRW, {1, 2, 3}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {List(DB_ID_PAPERDESTINATION, kM, {2, 3}), Value(DB_ID_PAPERDESTINATION, kM, 2)},
     {},
     {}},
    {"long paper moves the flatbed to the feeder",
     {},
     {Source({2, 3}, 3), {DB_ID_CROPPINGMODE, {2}, kRW, {1, 5}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 5, false}},
     {Value(DB_ID_PAPERSOURCE, kM, 2)},
     {},
     {0}},
    {"another cropping mode leaves the flatbed",
     {},
     {Source({2, 3}, 3), {DB_ID_CROPPINGMODE, {2}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_CROPPINGMODE, 2, 2, false}},
     {Value(DB_ID_PAPERSOURCE, kM, 3)},
     {},
     {0}},
    {"patch toggling moves the flatbed to automatic when offered",
     {},
     {Source({1, 2, 3}, 3), {DB_ID_TOGGLEPATCH, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_TOGGLEPATCH, kM, 2, false}},
     {Value(DB_ID_PAPERSOURCE, kM, 1)},
     {},
     {0}},
    {"both front cameras off move automatic to the feeder",
     {},
     {Source({1, 2, 3}, 1), {DB_ID_WINDOW, {kM}, kRW, {0}, 0, nullptr},
      {DB_ID_CAMERAENABLE, {2, 3, 4}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_CAMERAENABLE, 3, 2, false}},
     {Value(DB_ID_PAPERSOURCE, kM, 2)},
     {},
     {0}},
    {"a single feeder mode is not offered",
     {"simduplex", "<enum><id>adfhandling</id><value>normal</value></enum>"},
     {{DB_ID_FEEDERMODE, {kM}, kRW, {1, 2, 3}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {Access(DB_ID_FEEDERMODE, kM, 0)},
     {},
     {}},
    {"one document protection level: read-only after the default rule, read-write after the access pass",
     {"simduplex", "<enum><id>intelligentdocumentprotection</id><value>normal</value></enum>"},
     {{DB_ID_INTELLIGENTDOCUMENTPROTECTION, {kM}, kRW, {1, 2, 3, 4}, 3, nullptr}},
     {},
     true,
     0,
     {},
     {Access(DB_ID_INTELLIGENTDOCUMENTPROTECTION, kM, kRW)},
     {},
     {}},
    {"document protection is hidden on the flatbed",
     {},
     {Source({2, 3}, 2), {DB_ID_INTELLIGENTDOCUMENTPROTECTION, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     false,
     0,
     {{0, DB_ID_PAPERSOURCE, kM, 3, false}},
     {Access(DB_ID_INTELLIGENTDOCUMENTPROTECTION, kM, DB_ACCESS_HIDDEN)},
     {},
     {0}},
    // The store lists a key's words in their own order ("endofjob" before
    // "stopfeeder"); the list keeps that order.
    {"the paper-jam responses keep the model's order, the first the fallback",
     {"simduplex", "<enum><id>paperjamresponse</id><value>stopfeeder</value><value>endofjob</value></enum>"},
     {{DB_ID_PAPERJAMRESPONSE, {kM}, kRW, {1, 2}, 3, nullptr}},
     {},
     true,
     0,
     {},
     {List(DB_ID_PAPERJAMRESPONSE, kM, {2, 1}), Value(DB_ID_PAPERJAMRESPONSE, kM, 2)},
     {},
     {}},
    {"without paper-jam responses the setting is not supported",
     {"simduplex", ""},
     {{DB_ID_PAPERJAMRESPONSE, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {Access(DB_ID_PAPERJAMRESPONSE, kM, 0)},
     {},
     {}},
    {"active feed and separation come from the model's lists, in value order",
     {"simduplex", "<enum><id>adfactivefeed</id><value>normal</value><value>none</value></enum>"},
     {{DB_ID_ADFACTIVEFEED, {kM}, kRW, {1, 2, 3}, 1, nullptr}, {DB_ID_ADFSEPARATION, {kM}, kRW, {1, 2}, 1, nullptr}},
     {},
     true,
     0,
     {},
     {List(DB_ID_ADFACTIVEFEED, kM, {1, 3}), Access(DB_ID_ADFSEPARATION, kM, 0)},
     {},
     {}},
};

class FeederRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(FeederRules, Row) { Run(GetParam()); }

// The array is read when the tests are registered, so a new row becomes a test of its own with no
// further code.
INSTANTIATE_TEST_SUITE_P(Rows, FeederRules, ::testing::ValuesIn(kRows));

// These tests need several reads from one prepared store, which a row cannot express, so the
// fixture takes no parameter.
class FeederSteps : public dbscenario::Runner {
 protected:
  // Sets the paper source and returns the word written for it, or an empty string when the element
  // is absent. The setting must already be in the store, since the pointer found is used at once;
  // each test therefore calls Run first.
  std::string Written(int a_iValue) {
    CDbDatum* source = CDbDatum::DbDatumFind(0, DB_ID_PAPERSOURCE, kM);
    source->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
    source->SetCurrentLong(a_iValue);
    std::string xml = CaptureXml({{DB_ID_PAPERSOURCE, kM}});
    size_t start = xml.find("<papersource>");
    if (start == std::string::npos) return "";
    // Skips the 13 characters of the opening tag, so start points at the first character of the
    // word.
    start += 13;
    // The word ends at the next tag. With "<papersource>adf</papersource>" at position 0, start is
    // 13, the next bracket is at 16 and three characters are returned.
    return xml.substr(start, xml.find('<', start) - start);
  }
};

TEST_F(FeederSteps, TheFeederSideHearsTheElevatorOfAFlatbedTwin) {
  // There are no changes and no expectations here: this call just loads the model and the settings
  // for the reads below.
  Run({"", {"simduplex", "<string><id>modeldirectoryflatbed</id><value>flatbed</value></string>"},
       {Source({1, 2, 3, 4, 7, 10}, 2)}, {}, false, 0, {}, {}, {}, {}});
  // The twin is written as the plain elevator, because the feeder side has no use for the flatbed
  // half of the value.
  EXPECT_EQ(Written(10), "elevator500");
  EXPECT_EQ(Written(1), "adf");
  EXPECT_EQ(Written(2), "adf");
  // From here on the target is the feeder firmware, so a flatbed choice has to be turned into
  // something the feeder side can use.
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_ADF);
  EXPECT_EQ(Written(3), "elevator750") << "the flatbed chosen while the feeder scans";
  // The target is put back first, so that the next result comes from the preview state alone. The
  // same value 10 that gave elevator500 above now gives flatbed.
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_NONE);
  m_database->SetDbState(DB_STATE_PREVIEW);
  EXPECT_EQ(Written(10), "flatbed") << "the flatbed scans";
  m_database->ClearDbState(DB_STATE_PREVIEW);
}

TEST_F(FeederSteps, TheFlatbedWithoutElevatorsIsTheFeederOnTheFeederSide) {
  Run({"", {"simduplex", "<string><id>modeldirectoryflatbed</id><value>flatbed</value></string>"},
       {Source({2, 3}, 2)}, {}, false, 0, {}, {}, {}, {}});
  // Value 3 gave elevator750 under this target in the test above. Here the list holds just 2 and
  // 3, so the feeder itself is what remains.
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_ADF);
  EXPECT_EQ(Written(3), "adf");
}

TEST_F(FeederSteps, AModelWithoutFlatbedPartHearsTheValue) {
  // Without the directory string there is no split into two sides, and 10 goes out as its own
  // combined word instead of elevator500.
  Run({"", {"simsimplex", ""}, {Source({2, 10}, 2)}, {}, false, 0, {}, {}, {}, {}});
  EXPECT_EQ(Written(10), "elevator500flatbed");
}

}  // namespace
