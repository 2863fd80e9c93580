// The default profile of the DATABASE resource: the starting state of the
// setting objects, the reset to it and the pull of a value into its range.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/db_cdbrange.h"
#include "db/db_cdbstring.h"
#include "tests/db/test_dbprofile_support.h"

namespace {

using dbprofiletest::TableCell;
using dbprofiletest::ProfileTest;

// Setting ids in hexadecimal, as the resource writes them.
const char kContrast[] = "37";          // a camera range
const char kXResolution[] = "13a";      // a camera list
const char kMultifeedResponse[] = "b2"; // a machine list
const char kMultifeedSound[] = "b3";    // a machine text

// Wraps the given records in a complete resource text. The three counts stay zero whatever the
// records hold, and the reads that expect success show that this does not fail a load. The header
// supplies the name "resource" and one German text, which the header-only test reads back.
std::string Database(const std::string& a_records) {
  return "<db bytes='000000' records='000000' enums='000000'><H><id>resource</id><profileid>0</profileid>"
         "<l_de_deu><![CDATA[Vorgabe]]></l_de_deu></H>" +
         a_records + "</db>";
}

// A value the setting may take other than its default.
int OtherValue(CDbDatum* a_pdbdatum) {
  const int value = a_pdbdatum->GetDefaultLong();
  // A list is searched through its current items, so the result is one it offers now, unless the
  // default is its sole item; then the result is default + 1, which differs from the default but
  // is not on offer.
  if (CDbEnum* list = dynamic_cast<CDbEnum*>(a_pdbdatum)) {
    for (int i = 0; i < list->GetCurrentItemCount(); i++)
      if (list->GetCurrentItem(i) != value) return list->GetCurrentItem(i);
    return value + 1;
  }
  CDbRange* range = dynamic_cast<CDbRange*>(a_pdbdatum);
  // With default 0 and maximum 10 the result is 10; with the default already at the maximum of 10
  // it is 9. An object that is neither list nor range also gets default - 1.
  return range && range->GetMax() != value ? range->GetMax() : value - 1;
}

// Copies the items in list order, so a comparison with an expected vector checks their order as
// well as their presence.
std::vector<int> Items(CDbEnum* a_pdbenum, bool a_blDefault) {
  std::vector<int> items;
  int count = a_blDefault ? a_pdbenum->GetDefaultItemCount() : a_pdbenum->GetCurrentItemCount();
  for (int i = 0; i < count; i++) items.push_back(a_blDefault ? a_pdbenum->GetDefaultItem(i) : a_pdbenum->GetCurrentItem(i));
  return items;
}

class DatabaseResource : public ProfileTest {
 protected:
  // The resource read into the base window of a fresh database.
  EDBSTS Read(const std::string& a_records, bool a_blHeaderOnly = false) {
    // The item goes before the database it was made on, and a new pair is built for each call. A
    // test that reads several texts in a loop therefore sees no value left by the text before. The
    // status is returned unchecked because some tests expect a failure.
    m_item.reset();
    Destroy();
    UseDatabaseText(Database(a_records));
    Build();
    m_item = Item();
    return m_item->LoadDatabaseResource(a_blHeaderOnly);
  }
  void TearDown() override {
    // As a member, the item would otherwise live until the fixture object is destroyed, which is
    // after the base TearDown has run.
    m_item.reset();
    ProfileTest::TearDown();
  }
  std::unique_ptr<CDbProfileItem> m_item;
};

TEST_F(DatabaseResource, BinElementsInitialiseTheirObjects) {
  // One BF element reaches both the bitonal front and the bitonal rear, while CR reaches the color
  // rear alone. The numbers are hexadecimal: c of 40 comes back as device data 0x40. In each bin
  // element d gives the access (4 read-write, 2 hidden) and e the value.
  ASSERT_EQ(DB_STS_SUCCESS,
            Read(std::string("<E><a>") + kXResolution + "</a><b>1</b><c>40</c><BF><d>4</d><e>1</e><f>1</f></BF></E>" +
                 "<E><a>" + kXResolution + "</a><b>1</b><c>40</c><CR><d>2</d><e>3</e><f>3</f></CR></E>"));
  for (int bin : {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}) {
    CDbDatum* datum = TableCell(0, DB_ID_XRESOLUTION, bin);
    EXPECT_EQ(DB_ACCESS_READWRITE, datum->GetAccess()) << bin;
    EXPECT_EQ(1, datum->GetCurrentLongNoCallback()) << bin;
    EXPECT_EQ(0x40u, datum->GetDeviceData()) << bin;
  }
  // Neither record names the color front, so its object keeps the undefined access it had before
  // the read, although the same setting has been given values in other bins.
  EXPECT_EQ(DB_ACCESS_UNDEFINED, TableCell(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_FRONT)->GetAccess());
  EXPECT_EQ(DB_ACCESS_HIDDEN, TableCell(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR)->GetAccess());
  EXPECT_EQ(3, TableCell(0, DB_ID_XRESOLUTION, DB_BIN_COLOR_REAR)->GetCurrentLongNoCallback());
  EXPECT_FALSE(m_database->TestDbState(DB_STATE_PROFILELOAD));
}

TEST_F(DatabaseResource, RangesTakeTwosComplementBoundsForCurrentAndDefault) {
  // The lower bound fffffff6 is 2^32 - 10 and so reads as -10 in 32 bits; the upper bound a is 10
  // and the step h is 1. The one set of bounds fills both the current and the default limits, and
  // e fills both the current and the default value.
  ASSERT_EQ(DB_STS_SUCCESS, Read(std::string("<R><a>") + kContrast +
                                 "</a><b>1</b><c>0</c><BR><d>4</d><e>0</e><f>fffffff6</f><g>a</g><h>1</h></BR></R>"));
  CDbRange* range = dynamic_cast<CDbRange*>(TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_REAR));
  ASSERT_TRUE(range);
  EXPECT_EQ(0, range->GetCurrentLongNoCallback());
  EXPECT_EQ(0, range->GetDefaultLong());
  EXPECT_EQ(-10, range->GetMin());
  EXPECT_EQ(10, range->GetMax());
  EXPECT_EQ(1, range->GetStep());
  EXPECT_EQ(-10, range->GetDefaultMin());
  EXPECT_EQ(10, range->GetDefaultMax());
  // A rear element leaves the front alone.
  EXPECT_EQ(DB_ACCESS_UNDEFINED, TableCell(0, DB_ID_CONTRAST, DB_BIN_BITONAL_FRONT)->GetAccess());
}

TEST_F(DatabaseResource, ListsTakeTheirItemsAndACurrentRunThatReplacesThem) {
  // The f elements give the items 2 and 1 in that order, and g gives the current run, here just 1.
  // The default list keeps both items, while the current list holds the run instead of a copy of
  // them. The value 1 from e is in both lists.
  ASSERT_EQ(DB_STS_SUCCESS,
            Read(std::string("<E><a>") + kMultifeedResponse +
                 "</a><b>1</b><c>4</c><M><d>4</d><e>1</e><f>2</f><f>1</f><g>1</g></M></E>"));
  CDbEnum* list = dynamic_cast<CDbEnum*>(TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE));
  ASSERT_TRUE(list);
  EXPECT_EQ(1, list->GetCurrentLongNoCallback());
  EXPECT_EQ((std::vector<int>{2, 1}), Items(list, true));
  EXPECT_EQ((std::vector<int>{1}), Items(list, false));
}

TEST_F(DatabaseResource, TextsTakeTheMultimediaFolder) {
  std::string multimedia = m_dir / "media";
  // The folder is configured before the read, because the token in the text is replaced while the
  // resource loads.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MULTIMEDIADIRECTORY, multimedia.c_str());
  ASSERT_EQ(DB_STS_SUCCESS, Read(std::string("<S><a>") + kMultifeedSound +
                                 "</a><b>2</b><c>4</c><M><d>4</d><e>ff</e><f><![CDATA[@MULTIMEDIA@/ding.wav]]></f></M>"
                                 "</S>"));
  CDbDatum* sound = TableCell(0, DB_ID_MULTIFEEDSOUND, DB_BIN_MACHINE);
  EXPECT_EQ(multimedia + "/ding.wav", sound->GetCurrentStringNoCallback());
  EXPECT_EQ(multimedia + "/ding.wav", sound->GetDefaultString());
  // The read fills the current and the default text but not the profile's, which stays empty.
  EXPECT_STREQ("", sound->GetProfilesString());
}

// A failure keeps what the records before it set.
TEST_F(DatabaseResource, AnUnknownElementEndsTheReadAndClearsTheLoadingState) {
  // Each text starts with a good record that sets the multifeed response to 3 and then breaks in a
  // different place: an unknown child of the root, an unknown bin element, and a range record for
  // a setting that is a list. The last is logged with the setting id in decimal: 13a is 256 + 48 +
  // 10 = 314.
  struct Row {
    const char* szWhat;
    std::string records;
    const char* szLogged;
  } rows[] = {
      {"root child", std::string("<E><a>") + kMultifeedResponse + "</a><b>1</b><c>4</c><M><d>4</d><e>3</e></M></E><X/>",
       "Unrecognized container...<X>"},
      {"bin element", std::string("<E><a>") + kMultifeedResponse + "</a><b>1</b><c>4</c><M><d>4</d><e>3</e></M></E>" +
                          "<E><a>" + kXResolution + "</a><b>1</b><c>4</c><ZZ><d>4</d></ZZ></E>",
       "Unrecognized container...<ZZ>"},
      {"kind of object", std::string("<E><a>") + kMultifeedResponse + "</a><b>1</b><c>4</c><M><d>4</d><e>3</e></M></E>" +
                             "<R><a>" + kXResolution + "</a><b>1</b><c>4</c><BF><d>4</d><e>1</e></BF></R>",
       "NULL...314 2"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DB_STS_FAIL, Read(row.records)) << row.szWhat;
    EXPECT_FALSE(m_database->TestDbState(DB_STATE_PROFILELOAD)) << row.szWhat;
    // Read builds a new database for each row, so this 3 comes from the row's own first record and
    // shows that the failure did not undo it.
    EXPECT_EQ(3, TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE)->GetCurrentLongNoCallback()) << row.szWhat;
    EXPECT_TRUE(Logged(row.szLogged)) << row.szWhat;
  }
}

TEST_F(DatabaseResource, AResourceThatDoesNotParseFailsBothReads) {
  for (bool headerOnly : {true, false}) {
    // The header is complete, but E and db are never closed. The header-only read fails as well,
    // so an intact header is not enough when the text after it does not parse.
    UseDatabaseText("<db><H><id>x</id></H><E><a>1</a>");
    Build();
    auto item = Item();
    EXPECT_EQ(DB_STS_FAIL, item->LoadDatabaseResource(headerOnly)) << headerOnly;
    EXPECT_EQ(DB_STS_FAIL, item->Load(headerOnly, true, false, false)) << headerOnly;
    Destroy();
  }
  EXPECT_TRUE(Logged("Load failed..."));
}

TEST_F(DatabaseResource, TheHeaderOnlyReadLeavesTheSettingsAlone) {
  // The record is a valid one that a full read would apply, so the undefined access below shows
  // that it was passed over, not rejected.
  ASSERT_EQ(DB_STS_SUCCESS, Read(std::string("<E><a>") + kMultifeedResponse +
                                     "</a><b>1</b><c>4</c><M><d>4</d><e>3</e></M></E>",
                                 true));
  EXPECT_EQ(DB_ACCESS_UNDEFINED, TableCell(0, DB_ID_MULTIFEEDRESPONSE, DB_BIN_MACHINE)->GetAccess());
  UseLocale();
  m_locale->SetLanguage("de_deu");
  // The text is picked by the language set just before, de_deu, which matches the header's
  // l_de_deu element; the name comes from the header's id.
  EXPECT_STREQ("Vorgabe", m_item->GetLocaleText(nullptr));
  EXPECT_STREQ("resource", m_item->GetName());
  Destroy();
  // Without an H element even the header-only read fails, although this text parses.
  UseDatabaseText("<db><E><a>1</a></E></db>");
  Build();
  EXPECT_EQ(DB_STS_FAIL, Item()->LoadDatabaseResource(true));
  EXPECT_TRUE(Logged("header not found..."));
}

// A reset leaves the printer index, the indicators and the stamp graphic
// as they are unless the configuration asks for everything.  (The warm-up
// indicator and the indicator modes are also derived by their rules from
// the indicators: they are left out here.)
TEST_F(DatabaseResource, TheResetKeepsFiveSettingsUnlessForced) {
  const EDBID kept[] = {DB_ID_PRINTERINDEX, DB_ID_INDICATORS, DB_ID_STAMPGRAPHICFILENAME};
  UseDriverConfiguration();
  for (const char* force : {"0", "1"}) {
    m_cfg->Set(1001, 1005, force);
    CDatabase* db = Loaded();
    auto item = Item();
    std::vector<int> defaults;
    std::vector<int> others;
    for (EDBID id : kept) {
      CDbDatum* datum = db->Find(id);
      ASSERT_TRUE(datum) << id;
      defaults.push_back(datum->GetDefaultLong());
      // The kept settings are moved off their defaults first; otherwise a kept value and a reset
      // one would look the same.
      others.push_back(OtherValue(datum));
      DbProfileTakeLong(datum, others.back());
    }
    // The multifeed response is the control: it is not among the kept settings, so it must return
    // from default + 1 to its default in both rounds. This proves that the reset ran even where
    // the others stay put.
    CDbDatum* response = db->Find(DB_ID_MULTIFEEDRESPONSE);
    DbProfileTakeLong(response, response->GetDefaultLong() + 1);
    ASSERT_EQ(DB_STS_SUCCESS, item->ResetToDatabaseResource(false));
    EXPECT_EQ(response->GetDefaultLong(), response->GetCurrentLongNoCallback());
    for (size_t i = 0; i < sizeof kept / sizeof kept[0]; i++) {
      // Unforced, a kept setting must still hold the value given above; forced, it must be back at
      // its default.
      int expected = force[0] == '1' ? defaults[i] : others[i];
      EXPECT_EQ(expected, db->Find(kept[i])->GetCurrentLongNoCallback()) << kept[i] << " forced " << force;
    }
    // What the reset left is what the profile holds.
    for (CDbDatum* datum = CDbDatum::DbDatumFindFirst(); datum; datum = CDbDatum::DbDatumFindNext(datum)) {
      const DbLookup2* record = datum->GetLookup2();
      // Settings outside the reset mask and those that are not settable are skipped, since the
      // reset makes no promise about their profile value. Of the rest, the long values are
      // compared; texts pass through unchecked.
      if (!record || !(record->u32TwainGroup & DB_PROFILE_MASK_RESET) || !DbProfileIsSettable(datum)) continue;
      if (datum->GetDataType() == DB_DATATYPE_LONG) {
        EXPECT_EQ(datum->GetCurrentLongNoCallback(), datum->GetProfileLong()) << datum->GetId();
      }
    }
    Destroy();
  }
}

TEST_F(DatabaseResource, TheSheetHeightComesDownToItsMaximumOnly) {
  CDatabase* db = Loaded();
  CDbProfileListImpl list(db, 64);
  CDbDatum* height = TableCell(0, DB_ID_PHYSICALHEIGHTADJUST, DB_BIN_MACHINE);
  // The pull is tested on a settable object, so that a height left below its minimum cannot be put
  // down to the setting being out of use.
  ASSERT_TRUE(DbProfileIsSettable(height));
  const int maximum = db->RangeGetCurrentMax(height);
  const int minimum = db->RangeGetCurrentMin(height);
  // The value is stored as given, beyond the limit. With a maximum of 500, for example, 600 would
  // be stored and the pull would bring it to 500.
  DbProfileTakeLong(height, maximum + 100);
  list.FixCurrentValueRange(DB_ID_PHYSICALHEIGHTADJUST);
  EXPECT_EQ(maximum, height->GetCurrentLongNoCallback());
  // The same distance below the minimum is left alone: the pull has an upper limit but no lower
  // one, so minimum - 100 must survive it unchanged.
  DbProfileTakeLong(height, minimum - 100);
  list.FixCurrentValueRange(DB_ID_PHYSICALHEIGHTADJUST);
  EXPECT_EQ(minimum - 100, height->GetCurrentLongNoCallback());
}

}  // namespace
