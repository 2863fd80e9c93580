// The auto colour detection, colour adjustment and colour dropout rules as
// rows of the scenario runner.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>

#include "db/id/db_id_ecdo.h"
#include "db/id/db_id_ecdocustom.h"
#include "tests/db/test_dbrules_support.h"

namespace {

using namespace dbrules;

// Level 1 is none, 2 is low and 5 is custom. Going to low presets amount and threshold, custom
// leaves them open to the user, and none puts their defaults back.
const std::vector<int> kLevels = {1, 2, 3, 4, 5};
// Shared by the two-valued settings, with 1 for off and 2 for on. Like kLevels it has to stand
// above kRows: objects in one source file are initialised in order of definition, and the rows
// copy these vectors.
const std::vector<int> kOffOn = {1, 2};
const EDBACCESS DIS = DB_ACCESS_DISABLED;
// The rows tell this from DIS, and the two must not be swapped: automatic colour balance leaves
// red at RWD, while gray output sets it to DIS.
const EDBACCESS RWD = DB_ACCESS_READWRITEDISABLED;
// Used where a setting is hidden but not withdrawn, such as include non-dropped on a bitonal
// camera without a dropout.
const EDBACCESS RWH = DB_ACCESS_READWRITEHIDDEN;

// Gives the four detection settings on the camera bins. The amount starts at 50 whatever the level
// is, so a preset shows up as a change: choosing low moves it from 50 to 9 and the threshold from
// 50 to 20.
std::vector<Given> AutoColor(int a_iLevel) {
  return {G(DB_ID_AUTOCOLORAMOUNT, kCameraBins, {0, 200, 1}, 50), G(DB_ID_AUTOCOLORCONTENT, kCameraBins, kLevels, a_iLevel),
          G(DB_ID_AUTOCOLORTHRESHOLD, kCameraBins, {0, 100, 1}, 50),
          G(DB_ID_AUTOCOLORIGNOREBACKGROUND, kCameraBins, kOffOn, 1)};
}
// Adds a row's own settings after the shared ones. The first list is taken by value, so it can be
// extended and returned without touching the caller's.
std::vector<Given> With(std::vector<Given> a_given, std::vector<Given> a_more) {
  a_given.insert(a_given.end(), a_more.begin(), a_more.end());
  return a_given;
}

// Row takes a name, the model's XML, the starting settings, the flag for the default pass, the
// steps and the expectations. A step names setting, bin and value, with window 0 unless a fourth
// argument says otherwise. In the first row a step sets the content level of bin 4 to 2: bins 4
// and 2, the two front cameras, then show amount 9 and threshold 20, while bin 3 on the rear keeps
// level 5 and amount 50.
const Scenario kRows[] = {
    Row("content level low on the front colour camera presets both front bins", "", AutoColor(5), false,
        {S(DB_ID_AUTOCOLORCONTENT, 4, 2)},
        {Value(DB_ID_AUTOCOLORAMOUNT, 4, 9), Value(DB_ID_AUTOCOLORAMOUNT, 2, 9), Value(DB_ID_AUTOCOLORTHRESHOLD, 4, 20),
         Value(DB_ID_AUTOCOLORTHRESHOLD, 2, 20), Value(DB_ID_AUTOCOLORCONTENT, 2, 2),
         Value(DB_ID_AUTOCOLORCONTENT, 3, 5), Value(DB_ID_AUTOCOLORAMOUNT, 3, 50),
         Access(DB_ID_AUTOCOLORAMOUNT, 4, DIS), Access(DB_ID_AUTOCOLORTHRESHOLD, 4, DIS),
         Access(DB_ID_AUTOCOLORIGNOREBACKGROUND, 4, kRW)}),
    Row("custom keeps the values and opens them; none restores the defaults", "", AutoColor(3), false,
        {S(DB_ID_AUTOCOLORCONTENT, 4, 5), S(DB_ID_AUTOCOLORAMOUNT, 4, 77)},
        {Value(DB_ID_AUTOCOLORAMOUNT, 4, 77), Value(DB_ID_AUTOCOLORAMOUNT, 2, 77), Access(DB_ID_AUTOCOLORAMOUNT, 4, kRW),
         Access(DB_ID_AUTOCOLORTHRESHOLD, 4, kRW)}),
    Row("level none sets amount and threshold back", "", AutoColor(4), false, {S(DB_ID_AUTOCOLORCONTENT, 5, 1)},
        {Value(DB_ID_AUTOCOLORAMOUNT, 5, 50), Value(DB_ID_AUTOCOLORTHRESHOLD, 3, 50),
         Access(DB_ID_AUTOCOLORIGNOREBACKGROUND, 5, DIS)}),
    Row("a bitonal front camera in window 3 beside the colour one switches detection off", "",
        With(AutoColor(3), {G(DB_ID_CAMERAENABLE, kCameraBins, kOffOn, 1)}), false,
        {S(DB_ID_CAMERAENABLE, 4, 2), S(DB_ID_CAMERAENABLE, 2, 2, 3)},
        {Value(DB_ID_AUTOCOLORCONTENT, 2, 1), Value(DB_ID_AUTOCOLORCONTENT, 4, 1),
         Value(DB_ID_AUTOCOLORCONTENT, 3, 3)}),
    Row("one-sided front input switches detection off on the front only", "",
        With(AutoColor(3), {G(DB_ID_CAMERAENABLE, kCameraBins, kOffOn, 2), G(DB_ID_INPUTDOCUMENT, {kM}, {1, 2, 3}, 1)}),
        false, {S(DB_ID_INPUTDOCUMENT, kM, 2)},
        {Value(DB_ID_AUTOCOLORCONTENT, 2, 1), Value(DB_ID_AUTOCOLORCONTENT, 4, 1), Value(DB_ID_AUTOCOLORCONTENT, 3, 3),
         Value(DB_ID_AUTOCOLORCONTENT, 5, 3)}),
    Row("two-sided input with both image kinds switches every camera off", "",
        With(AutoColor(3), {G(DB_ID_CAMERAENABLE, {2, 5}, kOffOn, 2), G(DB_ID_INPUTDOCUMENT, {kM}, {1, 2, 3}, 2)}),
        false, {S(DB_ID_INPUTDOCUMENT, kM, 1)},
        {Value(DB_ID_AUTOCOLORCONTENT, 2, 1), Value(DB_ID_AUTOCOLORCONTENT, 3, 1), Value(DB_ID_AUTOCOLORCONTENT, 4, 1),
         Value(DB_ID_AUTOCOLORCONTENT, 5, 1)}),
    Row("ignore background exists only where the model names it", "", AutoColor(3), true, {},
        {Access(DB_ID_AUTOCOLORIGNOREBACKGROUND, 4, DB_ACCESS_UNDEFINED)}),
    Row("gray output disables the colour balance", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 3), G(DB_ID_COLORBALANCEMODE, {4}, {1, 2, 3, 4}, 2),
         G(DB_ID_COLORBALANCERED, {4}, {0, 255, 1}, 128), G(DB_ID_COLORBALANCEBLUE, {4}, {0, 255, 1}, 128),
         G(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, {4}, {0, 10, 1}, 5)},
        false, {S(DB_ID_IMAGEFORMAT, 4, 2)},
        {Access(DB_ID_COLORBALANCEMODE, 4, DIS), Access(DB_ID_COLORBALANCERED, 4, DIS),
         Access(DB_ID_COLORBALANCEBLUE, 4, DIS), Access(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, 4, DIS)}),
    Row("manual balance opens red, green and blue; automatic its strength", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 3), G(DB_ID_COLORBALANCEMODE, {4}, {1, 2, 3, 4}, 1),
         G(DB_ID_COLORBALANCERED, {4}, {0, 255, 1}, 128), G(DB_ID_COLORBALANCEGREEN, {4}, {0, 255, 1}, 128),
         G(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, {4}, {0, 10, 1}, 5)},
        false, {S(DB_ID_COLORBALANCEMODE, 4, 2)},
        {Access(DB_ID_COLORBALANCERED, 4, kRW), Access(DB_ID_COLORBALANCEGREEN, 4, kRW),
         Access(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, 4, DIS)}),
    Row("automatic balance disables the hand values and opens the strength", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 3), G(DB_ID_COLORBALANCEMODE, {4}, {1, 2, 3, 4}, 2),
         G(DB_ID_COLORBALANCERED, {4}, {0, 255, 1}, 128),
         G(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, {4}, {0, 10, 1}, 5)},
        false, {S(DB_ID_COLORBALANCEMODE, 4, 4)},
        {Access(DB_ID_COLORBALANCERED, 4, RWD), Access(DB_ID_COLORBALANCEAUTOMATICAGGRESSIVENESS, 4, kRW)}),
    Row("bitonal contrast only with the contrast halftones", "",
        {G(DB_ID_HALFTONES, {2, 3}, {2, 3, 9, 24}, 2), G(DB_ID_CONTRAST, {2, 3}, {0, 100, 1}, 50)}, false,
        {S(DB_ID_HALFTONES, 2, 24), S(DB_ID_HALFTONES, 3, 3)},
        {Access(DB_ID_CONTRAST, 2, kRW), Access(DB_ID_CONTRAST, 3, DIS)}),
    Row("colour brightness and contrast follow the manual brightness mode", "",
        {G(DB_ID_COLORBRIGHTNESSMODE, {4}, {1, 2, 3}, 1), G(DB_ID_BRIGHTNESS, {4}, {0, 100, 1}, 50),
         G(DB_ID_CONTRAST, {4}, {0, 100, 1}, 50)},
        false, {S(DB_ID_COLORBRIGHTNESSMODE, 4, 2), S(DB_ID_COLORBRIGHTNESSMODE, 4, 3)},
        {Access(DB_ID_BRIGHTNESS, 4, RWD), Access(DB_ID_CONTRAST, 4, RWD)}),
    Row("the background modes follow the model in value order",
        "<enum><id>backgroundadjustmode</id><value>automatic</value><value>none</value></enum>",
        {G(DB_ID_BACKGROUNDADJUSTMODE, {4}, {1, 2, 3, 4}, 4)}, true, {},
        {List(DB_ID_BACKGROUNDADJUSTMODE, 4, {1, 3}), Value(DB_ID_BACKGROUNDADJUSTMODE, 4, 1)}),
    Row("a background list naming no mode leaves no background adjustment",
        "<enum><id>backgroundadjustmode</id><value>9</value></enum>",
        {G(DB_ID_BACKGROUNDADJUSTMODE, {4}, {1, 2, 3, 4}, 1)}, true, {},
        {Access(DB_ID_BACKGROUNDADJUSTMODE, 4, DB_ACCESS_UNDEFINED)}),
    Row("change to white opens apply-to and the strength", "",
        {G(DB_ID_BACKGROUNDADJUSTMODE, {4}, {1, 2, 3, 4}, 1), G(DB_ID_BACKGROUNDADJUSTAPPLYTO, {4}, {1, 2, 3}, 1, DIS),
         G(DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, {4}, {0, 10, 1}, 5, DIS)},
        false, {S(DB_ID_BACKGROUNDADJUSTMODE, 4, 4)},
        {Access(DB_ID_BACKGROUNDADJUSTAPPLYTO, 4, kRW), Access(DB_ID_BACKGROUNDADJUSTAGGRESSIVENESS, 4, kRW)}),
    Row("include non-dropped is hidden on a colour camera without gray output", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 2), G(DB_ID_ECDO, {2, 4}, {2, 3}, 3),
         G(DB_ID_ECDOINCLUDENONDROPPED, {2, 4}, kOffOn, 1)},
        false, {S(DB_ID_IMAGEFORMAT, 4, 3), S(DB_ID_ECDO, 2, 2)},
        {Access(DB_ID_ECDOINCLUDENONDROPPED, 4, RWH), Access(DB_ID_ECDOINCLUDENONDROPPED, 2, RWH)}),
    Row("a dropout chosen opens include non-dropped", "",
        {G(DB_ID_ECDO, {2}, {2, 3}, 2), G(DB_ID_ECDOINCLUDENONDROPPED, {2}, kOffOn, 1, RWH)}, false,
        {S(DB_ID_ECDO, 2, 3)}, {Access(DB_ID_ECDOINCLUDENONDROPPED, 2, kRW)}),
    Row("the two bitonal cameras keep one filter processing", "", {G(DB_ID_FILTERPROCESSING, {2, 3, 4}, kOffOn, 2)},
        false, {S(DB_ID_FILTERPROCESSING, 2, 1)},
        {Value(DB_ID_FILTERPROCESSING, 3, 1), Value(DB_ID_FILTERPROCESSING, 4, 2)}),
    Row("the filter background of a colour camera follows gray output", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 2), G(DB_ID_FILTERBACKGROUND, {2, 4}, {0, 255, 1}, 10)}, false,
        {S(DB_ID_IMAGEFORMAT, 4, 3)}, {Access(DB_ID_FILTERBACKGROUND, 4, DIS), Access(DB_ID_FILTERBACKGROUND, 2, kRW)}),
    Row("without dropout entries the learning settings are not offered", "",
        {G(DB_ID_ECDOCUSTOMCLEARDATA, {kM}, kOffOn, 1), G(DB_ID_ECDOTREATASCOLOR, {2}, kOffOn, 1)}, true, {},
        {Access(DB_ID_ECDOCUSTOMCLEARDATA, kM, DB_ACCESS_UNDEFINED)}),
};

class ColorRules : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(ColorRules, Row) { Run(GetParam()); }

// The name function makes the test names. GoogleTest needs them to be unique within the
// instantiation, so two rows must not end up with the same name.
INSTANTIATE_TEST_SUITE_P(Rows, ColorRules, ::testing::ValuesIn(kRows), dbrules::Name);

// What the device is told of automatic colour detection.
TEST_F(ColorRules, AutoColorDetectArgument) {
  // A plain test on the parameterised fixture has no row, so GetParam must not be called here and
  // the row is built in place. The cameras start switched off and preview starts at 1.
  Run(Row("", "",
          With(AutoColor(3), {G(DB_ID_CAMERAENABLE, kCameraBins, kOffOn, 1), G(DB_ID_PREVIEWMODE, {kM}, kOffOn, 1)}), false,
          {}, {}));
  CDbDatum::DbDatumFind(0, DB_ID_AUTOCOLORCONTENT, 4)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  EXPECT_NE(CaptureXml({{DB_ID_AUTOCOLORCONTENT, 4}}).find("<autocolordetect>on<"), std::string::npos);
  // Both front cameras, bitonal and colour, are now on. The values are written with
  // CopyCurrentLong and not as steps: in kRows, steps that enable both kinds on the front set the
  // content level to 1, whereas this test expects detection to go on as "detectonly".
  CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, 2)->CopyCurrentLong(2);
  CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, 4)->CopyCurrentLong(2);
  EXPECT_NE(CaptureXml({{DB_ID_AUTOCOLORCONTENT, 4}}).find("<autocolordetect>detectonly<"), std::string::npos);
  // The cameras stay as they are, so "off" shows that preview wins over the "detectonly" case
  // above.
  CDbDatum::DbDatumFind(0, DB_ID_PREVIEWMODE, kM)->CopyCurrentLong(2);
  EXPECT_NE(CaptureXml({{DB_ID_AUTOCOLORCONTENT, 4}}).find("<autocolordetect>off<"), std::string::npos);
}

// The dropout tables as the device layer fills them.
class DropoutTables : public dbscenario::Runner {
 protected:
  void SetUp() override {
    // The runner's own setup has to come first, because Run works on what it prepares.
    dbscenario::Runner::SetUp();
    // The dropout settings start with 2, none, as their single value. Longer lists appear only
    // after a test has called Fill and then FixDefault. The colour camera in bin 4 gets image
    // format 2, which is gray.
    Run(Row(
        "", "",
        {G(DB_ID_IMAGEFORMAT, {4}, {1, 2, 3}, 2), G(DB_ID_ECDO, {2, 4}, {2}, 2), G(DB_ID_ECDOCUSTOM, {2, 4}, {2}, 2),
         G(DB_ID_ECDOAGGRESSIVENESS, {2}, {0, 10, 1}, 5), G(DB_ID_ECDOTREATASCOLOR, {2}, kOffOn, 1)},
        false, {}, {}));
  }
  // Rebuilds both tables from nothing, so a test may call it twice. Apart from the "(none)"
  // records, the numbers are left at 0, because numbering the entries is the work of FixDefault
  // that the tests look at.
  void Fill(int a_iStandard, std::vector<const char*> a_customLabels) {
    DbEcdoEntry* table = m_database->DeviceGetEcdoHeader()->aentry;
    memset(table, 0, sizeof(DbEcdoHeader));
    Entry(&table[0], 2, "(none)", "normal");
    // Entry 0 is taken by "(none)", so the count starts at 1, and the second condition keeps the
    // loop inside the table. A call with DB_ECDO_ENTRIES - 1 fills it to the last record.
    for (int i = 1; i <= a_iStandard && i < DB_ECDO_ENTRIES; i++) {
      char name[32];
      snprintf(name, sizeof name, "std%02d", i);
      // The tests rely on these types by number: entry 1 becomes value 3 and is the
      // multiple-colour one, entry 2 becomes value 4 and is form data, and the later ones are
      // normal.
      Entry(&table[i], 0, name, i == 1 ? "vmcdo" : i == 2 ? "normalformdata" : "normal");
    }
    DbEcdoEntry* custom = m_database->DeviceGetEcdoCustomHeader()->aentry;
    memset(custom, 0, sizeof(DbEcdoCustomHeader));
    Entry(&custom[0], 2, "(none)", "discovery");
    // The labels go in one place further on, behind "(none)", so the bound is tested with i + 1.
    // Nine labels are the most that fit into the ten records.
    for (size_t i = 0; i < a_customLabels.size() && i + 1 < (size_t)DB_ECDO_CUSTOM_ENTRIES; i++)
      Entry(&custom[i + 1], 0, a_customLabels[i], "discovery");
    m_database->ConfigSetNumber("gotecdovalues", 1, DB_CONFIG_TARGET_SCANNER);
  }
  // Name and label get the same text, so a sort by label can be read from the names. The flatbed
  // name carries the prefix "fb-", which lets a test see which of the two names was sent.
  static void Entry(DbEcdoEntry* a_pentry, unsigned int a_u32Value, const char* a_szName, const char* a_szType) {
    a_pentry->u32Value = a_u32Value;
    snprintf(a_pentry->szName, sizeof a_pentry->szName, "%s", a_szName);
    snprintf(a_pentry->szFlatbedName, sizeof a_pentry->szFlatbedName, "fb-%s", a_szName);
    snprintf(a_pentry->szLabel, sizeof a_pentry->szLabel, "%s", a_szName);
    snprintf(a_pentry->szType, sizeof a_pentry->szType, "%s", a_szType);
  }
  // The cast is not checked, so just enum settings may be passed. The strength is a range, and its
  // test fetches it as a plain CDbDatum.
  static CDbEnum* Enum(EDBID a_edbid, int a_iBin) {
    return static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, a_edbid, a_iBin));
  }
  // Returns the default items in list order, not as a set, so a comparison with it also checks the
  // sorting.
  static std::vector<int> Defaults(EDBID a_edbid, int a_iBin) {
    std::vector<int> items;
    for (int i = 0; i < Enum(a_edbid, a_iBin)->GetDefaultItemCount(); i++)
      items.push_back(Enum(a_edbid, a_iBin)->GetDefaultItem(i));
    return items;
  }
};

// Sixty entries are numbered 3 to 62; the 61st stays unnumbered and ends
// the list.  The walk never leaves the table, even when it is full.
TEST_F(DropoutTables, SixtyOneStandardEntries) {
  Fill(61, {});
  Enum(DB_ID_ECDO, 2)->FixDefault();
  const DbEcdoEntry* table = m_database->DeviceGetEcdoHeader()->aentry;
  // An entry's number is its index plus 2, because 2 belongs to "(none)": index 1 gives 3 and
  // index 60 gives 62.
  EXPECT_EQ(table[1].u32Value, 3u);
  EXPECT_EQ(table[60].u32Value, 62u);
  EXPECT_EQ(table[61].u32Value, 0u);
  std::vector<int> expected = {2};
  for (int v = 3; v <= 62; v++) expected.push_back(v);
  EXPECT_EQ(Defaults(DB_ID_ECDO, 2), expected);
  // The setting's word of "none" is now the scanner's.
  EXPECT_STREQ(m_database->LookupDbEnum(Enum(DB_ID_ECDO, 2)->GetLookup2(), 2)->szLexicon, "(none)");

  // Now no zero record is left behind the entries to stop the walk. The list still has 61 items,
  // which are none and sixty entries.
  Fill(DB_ECDO_ENTRIES - 1, {});
  Enum(DB_ID_ECDO, 2)->FixDefault();
  EXPECT_EQ(Defaults(DB_ID_ECDO, 2).size(), 61u);
}

// Learnt entries are listed by label, numbered from 3, "none" first; a full
// table of ten records is read within its bounds.
TEST_F(DropoutTables, CustomEntriesSortedByLabel) {
  // The labels are given in falling order, so a rising result can come only from the sort.
  Fill(2, {"zeta", "mu", "alpha"});
  Enum(DB_ID_ECDOCUSTOM, 2)->FixDefault();
  const DbEcdoEntry* custom = m_database->DeviceGetEcdoCustomHeader()->aentry;
  EXPECT_STREQ(custom[0].szName, "(none)");
  EXPECT_STREQ(custom[1].szName, "alpha");
  EXPECT_STREQ(custom[3].szName, "zeta");
  // Numbers follow the sorted position and not the order of filling: "zeta" was filled in first,
  // but it ends at index 3 and gets 5.
  EXPECT_EQ(custom[3].u32Value, 5u);
  EXPECT_EQ(Defaults(DB_ID_ECDOCUSTOM, 2), (std::vector<int>{2, 3, 4, 5}));

  // Nine labels and "(none)" take up all ten records. The pointer fetched above is used again, as
  // the table is refilled in place.
  Fill(2, {"i", "h", "g", "f", "e", "d", "c", "b", "a"});
  Enum(DB_ID_ECDOCUSTOM, 2)->FixDefault();
  EXPECT_STREQ(custom[1].szName, "a");
  EXPECT_EQ(custom[9].u32Value, 11u);
  EXPECT_EQ(Defaults(DB_ID_ECDOCUSTOM, 2).size(), 10u);
}

// A custom choice and a standard one exclude each other; none leaves the
// other alone.
TEST_F(DropoutTables, StandardAndCustomExcludeEachOther) {
  // After the two default passes the standard entries are 3 to 5 and the custom ones 3 and 4. The
  // same number means different things in the two settings, while 2 is none in both.
  Fill(3, {"a", "b"});
  Enum(DB_ID_ECDO, 2)->FixDefault();
  Enum(DB_ID_ECDOCUSTOM, 2)->FixDefault();
  // Both settings are made read-write by hand, so the steps below do not depend on the access that
  // the default passes left.
  Enum(DB_ID_ECDO, 2)->SetAccess(kRW);
  Enum(DB_ID_ECDOCUSTOM, 2)->SetAccess(kRW);
  ASSERT_EQ(Apply(S(DB_ID_ECDO, 2, 4)), 0);
  ASSERT_EQ(Apply(S(DB_ID_ECDOCUSTOM, 2, 3)), 0);
  // Choosing custom entry 3 has put the standard choice back from 4 to none. The next pair of
  // lines checks the opposite direction.
  EXPECT_EQ(Enum(DB_ID_ECDO, 2)->GetCurrentLong(), 2);
  ASSERT_EQ(Apply(S(DB_ID_ECDO, 2, 5)), 0);
  EXPECT_EQ(Enum(DB_ID_ECDOCUSTOM, 2)->GetCurrentLong(), 2);
  // Both settings stand at none before custom goes to 4 and back to 2. The last check then shows
  // that clearing the custom choice does not bring a standard entry back.
  ASSERT_EQ(Apply(S(DB_ID_ECDO, 2, 2)), 0);
  ASSERT_EQ(Apply(S(DB_ID_ECDOCUSTOM, 2, 4)), 0);
  ASSERT_EQ(Apply(S(DB_ID_ECDOCUSTOM, 2, 2)), 0);
  EXPECT_EQ(Enum(DB_ID_ECDO, 2)->GetCurrentLong(), 2);
}

// The strength is open for a multiple-colour entry, disabled for another
// entry while one exists, hidden for none; treat-as-colour is for form
// data.
TEST_F(DropoutTables, StrengthAndTreatAsColorFollowTheEntryType) {
  Fill(3, {});
  Enum(DB_ID_ECDO, 2)->FixDefault();
  Enum(DB_ID_ECDO, 2)->SetAccess(kRW);
  CDbDatum* strength = CDbDatum::DbDatumFind(0, DB_ID_ECDOAGGRESSIVENESS, 2);
  CDbDatum* treat = CDbDatum::DbDatumFind(0, DB_ID_ECDOTREATASCOLOR, 2);
  // The three steps go through the cases by number: 3 is the multiple-colour entry, 4 is another
  // type while a multiple-colour entry is in the table, and 2 is none.
  ASSERT_EQ(Apply(S(DB_ID_ECDO, 2, 3)), 0);
  EXPECT_EQ(strength->GetAccess(), kRW);
  ASSERT_EQ(Apply(S(DB_ID_ECDO, 2, 4)), 0);
  EXPECT_EQ(strength->GetAccess(), DIS);
  ASSERT_EQ(Apply(S(DB_ID_ECDO, 2, 2)), 0);
  EXPECT_EQ(strength->GetAccess(), RWH);
  // The state is set just around the direct FixAccess call and cleared before the check, so that
  // it does not stay on in the database.
  m_database->SetDbState(DB_STATE_FIXCURRENTALL);
  // Value 4 is the form data entry from Fill, the type for which treat-as-colour is to be opened.
  Enum(DB_ID_ECDO, 2)->CopyCurrentLong(4);
  static_cast<CDbEnum*>(treat)->FixAccess();
  m_database->ClearDbState(DB_STATE_FIXCURRENTALL);
  EXPECT_EQ(treat->GetAccess(), kRW);
}

// Multiple-colour dropout never lands on a colour camera by copying, and the
// replacement does not count as a difference.
TEST_F(DropoutTables, MultipleColorCopiesAsNoneToColor) {
  Fill(3, {});
  // The pass runs on bin 2 alone, but it numbers the table that both cameras share. The checks on
  // bin 4 need those numbers to know 3 as the multiple-colour entry.
  Enum(DB_ID_ECDO, 2)->FixDefault();
  // On the colour camera 3 would be stored as 2, so the pair 2 and 3 counts as equal. The pair 2
  // and 4 below involves no replacement and does differ.
  EXPECT_FALSE(Enum(DB_ID_ECDO, 4)->Compare(2, 3));
  EXPECT_TRUE(Enum(DB_ID_ECDO, 4)->Compare(2, 4));
  Enum(DB_ID_ECDO, 4)->Copy(3);
  EXPECT_EQ(Enum(DB_ID_ECDO, 4)->GetCurrentLong(), 2);
  // The same copy on the bitonal camera keeps 3, so the replacement is tied to the colour camera
  // and not to the entry.
  Enum(DB_ID_ECDO, 2)->Copy(3);
  EXPECT_EQ(Enum(DB_ID_ECDO, 2)->GetCurrentLong(), 3);
}

// What "ecdo" carries: the learning name, an override, or the entry's own
// name (the flatbed's for a flatbed scan).
TEST_F(DropoutTables, DropoutArgument) {
  // Standard entries get 3 to 5, and the one custom entry "a" gets 3 in its own table.
  Fill(3, {"a"});
  Enum(DB_ID_ECDO, 2)->FixDefault();
  Enum(DB_ID_ECDOCUSTOM, 2)->FixDefault();
  Enum(DB_ID_ECDO, 2)->SetDeviceData(DB_DEVICEDATA_FWADFFLATBED);
  Enum(DB_ID_ECDO, 2)->CopyCurrentLong(3);
  EXPECT_NE(CaptureXml({{DB_ID_ECDO, 2}}).find("<ecdo>std01<"), std::string::npos);
  m_database->ConfigSetString("modeldirectoryflatbed", "fb", DB_CONFIG_TARGET_SCANNER);
  // The flatbed model directory stays set for the rest of the test. It is this selection that
  // brings up the "fb-" name, and the later checks, made after it is taken back, expect names
  // without the prefix.
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_FLATBED);
  EXPECT_NE(CaptureXml({{DB_ID_ECDO, 2}}).find("<ecdo>fb-std01<"), std::string::npos);
  m_database->SetEdbidFirmwareForceDownload(DB_FIRMWARE_NONE);
  // The setting still holds 3, which is std01. The override 4 belongs to index 2 of the table, so
  // std02 is sent.
  m_database->GetOverride()->u32Ecdo = 4;
  EXPECT_NE(CaptureXml({{DB_ID_ECDO, 2}}).find("<ecdo>std02<"), std::string::npos);
  // The standard override of 4 is still in place, so "a" shows that the custom override comes
  // before it.
  m_database->GetOverride()->u32EcdoCustom = 3;
  EXPECT_NE(CaptureXml({{DB_ID_ECDO, 2}}).find("<ecdo>a<"), std::string::npos);
  // The learning name is sent once the state below is set. Both overrides are still there, so this
  // check also shows that learning comes before them.
  snprintf(m_database->GetEcdoCustomSettings()->szEcdo, DB_ECDO_CUSTOM_NAME_SIZE, "learning");
  m_database->SetDbState(DB_STATE_ECDOLEARN);
  EXPECT_NE(CaptureXml({{DB_ID_ECDO, 2}}).find("<ecdo>learning<"), std::string::npos);
  m_database->ClearDbState(DB_STATE_ECDOLEARN);
  *m_database->GetOverride() = DbOverride{};
}

}  // namespace
