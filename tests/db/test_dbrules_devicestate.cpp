// The firmware, indicator, log, serial-number and preview-update rules as
// rows of the scenario runner.  The indicator defaults read the driver's own
// configuration section, so those tests hand the configuration store the
// driver's tables as its entry code does.
#include <gtest/gtest.h>

#include <cstdlib>

#include "db/id/db_id_language.h"
#include "os/os_coslocale.h"
#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Works on its own copy of the row and replaces just the model's name, so the model text and the
// rest of what Row built stay as they were.
Scenario Simplex(Scenario a_scenario) {
  a_scenario.model.szName = "simsimplex";
  return a_scenario;
}

// Most rows start from a value other than the one expected, so a rule that does nothing fails:
// firmware moves from 2 to 1 without a flatbed and from 1 to 2 with one. The integrated flatbed
// row is the exception, as its point is that 1 stays. The two warm-up rows apply the same step,
// mode 3, and differ in the list offered: {1, 3, 5} turns warm-up from 1 to 2, while {1, 2, 3, 5},
// which includes info (2), turns it from 2 to 1.
const Scenario kRows[] = {
    Simplex(Row("without a flatbed of any kind the firmware is fixed to the feeder", "",
                {G(DB_ID_FIRMWARE, {kM}, {2}, 2)}, true, {},
                {List(DB_ID_FIRMWARE, kM, {1}), Value(DB_ID_FIRMWARE, kM, 1),
                 Access(DB_ID_FIRMWARE, kM, DB_ACCESS_READWRITEDISABLED)})),
    Row("a flatbed reported by inquiry only takes the feeder when offered", "", {G(DB_ID_FIRMWARE, {kM}, {1, 2}, 2)},
        true, {}, {Value(DB_ID_FIRMWARE, kM, 1), Access(DB_ID_FIRMWARE, kM, kRW)}),
    Row("a flatbed model defaults to the flatbed", "<string><id>modeldirectoryflatbed</id><value>fb</value></string>",
        {G(DB_ID_FIRMWARE, {kM}, {1, 2}, 1)}, true, {}, {Value(DB_ID_FIRMWARE, kM, 2)}),
    Row("an integrated flatbed keeps the profile's firmware",
        "<string><id>modeldirectoryflatbed</id><value>fb</value></string>"
        "<string><id>devicetypeflatbed</id><value>flatbedintegrated</value></string>",
        {G(DB_ID_FIRMWARE, {kM}, {1, 2}, 1)}, true, {}, {Value(DB_ID_FIRMWARE, kM, 1)}),
    Row("a log list of one value is read-only", "", {G(DB_ID_LOG, {kM}, {7}, 7)}, true, {},
        {Access(DB_ID_LOG, kM, DB_ACCESS_READONLY), Value(DB_ID_LOG, kM, 7)}),
    Row("the log type starts at the end-of-line log", "", {G(DB_ID_LOG, {kM}, {6, 2, 13, 7}, 6)}, true, {},
        {Access(DB_ID_LOG, kM, kRW), Value(DB_ID_LOG, kM, 7), List(DB_ID_LOG, kM, {6, 2, 13, 7})}),
    Row("preview update needs a preview", "", {G(DB_ID_PREVIEWUPDATE, {kM}, {1, 2}, 1)}, true, {},
        {Access(DB_ID_PREVIEWUPDATE, kM, DB_ACCESS_UNDEFINED)}),
    Row("warning and warmup alone turn the warm-up message on", "",
        {G(DB_ID_INDICATORSMODE, {kM}, {1, 3, 5}, 1), G(DB_ID_INDICATORSWARMUP, {kM}, {1, 2}, 1)}, false,
        {S(DB_ID_INDICATORSMODE, kM, 3)}, {Value(DB_ID_INDICATORSWARMUP, kM, 2)}),
    Row("info among the modes turns the warm-up message off", "",
        {G(DB_ID_INDICATORSMODE, {kM}, {1, 2, 3, 5}, 1), G(DB_ID_INDICATORSWARMUP, {kM}, {1, 2}, 2)}, false,
        {S(DB_ID_INDICATORSMODE, kM, 3)}, {Value(DB_ID_INDICATORSWARMUP, kM, 1)}),
};

class DeviceStateRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(DeviceStateRules, Row) { Run(GetParam()); }

// Name makes the test names from the rows. gtest requires such names to be unique within a suite,
// so no two rows may end up with the same one.
INSTANTIATE_TEST_SUITE_P(Rows, DeviceStateRules, ::testing::ValuesIn(kRows), dbrules::Name);

// The serial number is the GUI's to write: a proposal tells who makes it.
TEST_F(DeviceStateRules, OnlyTheGuiWritesTheSerialNumber) {
  // An empty row builds the database with nothing else set. This is a TEST_F on the parameterised
  // fixture, so there is no current row and GetParam must not be called.
  Run(Row("", "", {}, false, {}, {}));
  CDbString* serial = static_cast<CDbString*>(CDbDatum::DbDatumFind(0, DB_ID_SERIALNUMBER, kM));
  // The access comes out as read-write for everyone; the host is turned away by the validation
  // below, not by the access.
  serial->FixAccess();
  EXPECT_EQ(serial->GetAccess(), DB_ACCESS_READWRITE);
  // The text is the same in both calls, so the caller is the one thing that decides between
  // success and a bad value.
  EXPECT_EQ(serial->ValidateFrom(0, "SN1", DB_CALLER_GUI), OS_STS_SUCCESS);
  EXPECT_EQ(serial->ValidateFrom(0, "SN1", DB_CALLER_HOST), (EOSSTS)DB_STS_BADVALUE);
  // While the GUI dispatcher works, a proposal that does not say it comes
  // from the GUI is still refused.
  m_database->SetDbState(DB_STATE_GUIDISPATCHER);
  EXPECT_EQ(serial->Validate(0, "SN1"), (EOSSTS)DB_STS_BADVALUE);
  m_database->ClearDbState(DB_STATE_GUIDISPATCHER);
}

// The indicator defaults: the driver's tags (its coded defaults "2", "2",
// "0"), the SANE/TWAIN bridge and the host's application protocol.
class IndicatorDefaults : public dbscenario::Runner {
 protected:
  static const int kTags = 14;  // the driver's tags 1001 to 1014
  // The variable is cleared so that a value from the surrounding shell cannot change the defaults.
  // A test that wants a protocol sets it afterwards, before Defaults.
  void SetUp() override {
    dbscenario::Runner::SetUp();
    unsetenv("VSQ_APPPROTOCOL");
  }
  // The environment belongs to the whole process, so a protocol set by one test has to be removed
  // before the next.
  void TearDown() override {
    unsetenv("VSQ_APPPROTOCOL");
    dbscenario::Runner::TearDown();
  }
  // A configuration store that knows the driver's section, with these
  // values of ForceIndicatorsWarmup and ForceIndicators.
  void DriverTables(const char* a_szWarmup, const char* a_szIndicators, const char* a_szSaneTwain) {
    // The table has 2 rows of 15 cells, addressed by id minus 1000: section 1001 is row 1 and tag
    // 1009 is column 9, which gives cell 24. Tag 1014 lands in cell 29, the last one. Row 0 and
    // column 0 are not filled, hence the extra one in the width. Cells hold bare pointers, so the
    // caller's strings must outlive their use; the tests pass literals.
    m_data.assign(2 * (kTags + 1), nullptr);
    m_data[1 * (kTags + 1) + 9] = a_szWarmup;
    m_data[1 * (kTags + 1) + 10] = a_szIndicators;
    m_data[1 * (kTags + 1) + 14] = "0";
    // The store is replaced, not updated, so settings made on the old one are gone. The driver
    // path and the SANE/TWAIN version are therefore set after the new store exists, and a test
    // calls this before Defaults.
    delete m_cfg;
    m_cfg =
        dbobjtest::CfgOfTables(dbscenario::kSetup.szName, OS_CFG_ENTITY_UTILITY, kSections, kTagNames, m_data.data());
    testsupport::ExpectPrivateLayout(m_cfg);
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
    m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SANETWAINVERSION, a_szSaneTwain);
  }
  // The three settings start at 1 and no step is applied; passing true makes the run work out the
  // defaults, which the tests then read with Value and Modes.
  void Defaults() {
    Run(Row("", "",
            {G(DB_ID_INDICATORS, {kM}, {1, 2}, 1), G(DB_ID_INDICATORSMODE, {kM}, {1, 2, 3, 4, 5}, 1),
             G(DB_ID_INDICATORSWARMUP, {kM}, {1, 2}, 1)},
            true, {}, {}));
  }
  // The mode setting can hold several current values at once, so they are collected one by one.
  // Comparing the result with a vector checks their order as well as their presence.
  std::vector<int> Modes() {
    CDbEnum* modes = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_INDICATORSMODE, kM));
    std::vector<int> items;
    for (int i = 0; i < modes->GetCurrentItemCount(); i++) items.push_back(modes->GetCurrentItem(i));
    return items;
  }
  // Inside this fixture the name hides the Value that builds a row's expectation; here it reads
  // the setting from the database.
  static int Value(EDBID a_edbid) { return CDbDatum::DbDatumFind(0, a_edbid, kM)->GetCurrentLongNoCallback(); }

  static const OsCfgLookup kSections[];
  static const OsCfgLookup kTagNames[];
  std::vector<const char*> m_data;
};

const OsCfgLookup IndicatorDefaults::kSections[] = {{"dsIdentity", 1001}, {nullptr, 1000}};
// The ids of the three named tags must agree with the columns 9, 10 and 14 filled in DriverTables.
// The entry with a null name ends the list.
const OsCfgLookup IndicatorDefaults::kTagNames[] = {{"Tag1001", 1001},
                                                    {"Tag1002", 1002},
                                                    {"Tag1003", 1003},
                                                    {"Tag1004", 1004},
                                                    {"Tag1005", 1005},
                                                    {"Tag1006", 1006},
                                                    {"Tag1007", 1007},
                                                    {"Tag1008", 1008},
                                                    {"ForceIndicatorsWarmup", 1009},
                                                    {"ForceIndicators", 1010},
                                                    {"Tag1011", 1011},
                                                    {"Tag1012", 1012},
                                                    {"Tag1013", 1013},
                                                    {"ForceIndicatorsWarmupNoFix", 1014},
                                                    {nullptr, 1000}};

// No protocol is set. Info (2) is missing from the modes, and the warm-up message is on, in line
// with the warm-up rows above.
TEST_F(IndicatorDefaults, CodedDefaultsForAnOlderHost) {
  DriverTables("2", "2", "0");
  Defaults();
  EXPECT_EQ(Value(DB_ID_INDICATORS), 1);
  EXPECT_EQ(Modes(), (std::vector<int>{1, 3, 5}));
  EXPECT_EQ(Value(DB_ID_INDICATORSWARMUP), 2);
}

TEST_F(IndicatorDefaults, CodedDefaultsForAHostOfProtocol203) {
  // With the same coded defaults, the protocol alone turns the indicators on and brings in the
  // five modes; with info among them, warm-up goes off.
  setenv("VSQ_APPPROTOCOL", "203", 1);
  DriverTables("2", "2", "0");
  Defaults();
  EXPECT_EQ(Value(DB_ID_INDICATORS), 2);
  EXPECT_EQ(Modes(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Value(DB_ID_INDICATORSWARMUP), 1);
}

TEST_F(IndicatorDefaults, TheSaneTwainBridgeShowsNothing) {
  DriverTables("2", "2", "1");
  Defaults();
  EXPECT_EQ(Value(DB_ID_INDICATORS), 1);
  EXPECT_EQ(Modes(), (std::vector<int>{1}));
  EXPECT_EQ(Value(DB_ID_INDICATORSWARMUP), 1);
}

TEST_F(IndicatorDefaults, ForcedOnAndOff) {
  // Forcing wins over the usual link between info and warm-up: the five modes include 2, yet
  // warm-up is 2 (on).
  DriverTables("1", "1", "0");
  Defaults();
  EXPECT_EQ(Value(DB_ID_INDICATORS), 2);
  EXPECT_EQ(Modes(), (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(Value(DB_ID_INDICATORSWARMUP), 2);
  // Calling the pair by hand gives the second half a fresh database and store. gtest's own final
  // TearDown then matches this SetUp, and DriverTables has to be called again.
  TearDown();
  SetUp();
  DriverTables("0", "0", "0");
  Defaults();
  EXPECT_EQ(Value(DB_ID_INDICATORS), 1);
  EXPECT_EQ(Modes(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(Value(DB_ID_INDICATORSWARMUP), 1);
}

// The language list comes from the locale: a neutral language brings its
// regional variants, in the locale table's order.  "auto" on a system whose
// locale the table does not know ends with English.
class LanguageRules : public dbscenario::Runner {
 protected:
  void SetUp() override {
    // The value is copied at once, since the setenv below may invalidate the pointer from getenv.
    // The flag keeps an unset variable apart from an empty one, so that TearDown restores the
    // right case.
    const char* saved = getenv("LC_ALL");
    m_savedLcAll = saved ? saved : "";
    m_hadLcAll = saved != nullptr;
    setenv("LC_ALL", "C", 1);
    dbscenario::Runner::SetUp();
    m_locale = new COsLocale();
    // These statics outlive a test, so they are put back to the first-run state for the language
    // rules to start afresh.
    CLANGUAGE::s_blLanguageFixDefaultRun = false;
    CLANGUAGE::s_blFirstPass = true;
  }
  void TearDown() override {
    // The base is torn down first, so the locale object still exists while the database goes away.
    dbscenario::Runner::TearDown();
    delete m_locale;
    if (m_hadLcAll)
      setenv("LC_ALL", m_savedLcAll.c_str(), 1);
    else
      unsetenv("LC_ALL");
  }
  COsLocale* m_locale = nullptr;
  std::string m_savedLcAll;
  bool m_hadLcAll = false;
};

TEST_F(LanguageRules, ListFromTheLocaleAndAutoFallsBackToEnglish) {
  // The profile offers a single language, but the list must come out as auto followed by 65 to 69.
  Run(Row("", "", {G(DB_ID_LANGUAGE, {kM}, {OS_LANGUAGE_DE_DEU}, OS_LANGUAGE_DE_DEU)}, true, {},
          {List(DB_ID_LANGUAGE, kM, {OS_LANGUAGE_AUTO, 65, 66, 67, 68, 69})}));
  EXPECT_EQ(Apply(S(DB_ID_LANGUAGE, kM, OS_LANGUAGE_LAST)), DB_STS_BADVALUE);
  EXPECT_EQ(Apply(S(DB_ID_LANGUAGE, kM, OS_LANGUAGE_AUTO)), 0);
  CDbDatum* language = CDbDatum::DbDatumFind(0, DB_ID_LANGUAGE, kM);
  // Choosing auto is stored as the language it resolves to, not as auto itself, and the locale
  // object must report the same one.
  EXPECT_EQ(language->GetCurrentLongNoCallback(), OS_LANGUAGE_EN_USA);
  EXPECT_EQ(m_locale->GetLanguageId(nullptr), OS_LANGUAGE_EN_USA);
  // The device hears the locale's language by its word.
  language->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  EXPECT_NE(CaptureXml({{DB_ID_LANGUAGE, kM}}).find("<language>en_usa<"), std::string::npos);
  // A concrete choice reaches the locale object as well, so the setting and the locale stay in
  // step in both cases.
  EXPECT_EQ(Apply(S(DB_ID_LANGUAGE, kM, 66)), 0);
  EXPECT_EQ(m_locale->GetLanguageId(nullptr), 66);
}

}  // namespace
