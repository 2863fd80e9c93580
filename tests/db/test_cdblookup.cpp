// The setting dictionary: crafted LOOKUP texts loaded, searched, refused;
// its links to the datum table; its write protection; its dump; and the
// library's own dictionary.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "db/db_cdblookup.h"
#include "db/db_cdblookupimpl.h"
#include "db/db_cdblookupwritable.h"
#include "os/os_coscfg.h"
#include "tests/db/test_dbcatalogue_support.h"
#include "tests/db/test_dblookup_support.h"
#include "tests/support/platform_test.h"

namespace {

using dbtest::Setting;

const std::vector<Setting> kSettings = {
    {"DB_ID_ACDLEARNMODE", "1", "", "1000000", "", {{"FALSE", "1", "false"}, {"TRUE", "2", "true"}}},
    {"DB_ID_ADDBORDER", "2", "addborder", "400", "addborder", {{"FALSE", "1", "false"}, {"TRUE", "2", "true"}}},
    {"DB_ID_ALARMVOLUME", "7", "alarmvolume", "20", "", {}},
    // Words repeat and a number is empty, as in the halftone and language
    // settings.
    {"DB_ID_HALFTONE", "9", "halftone", "2", "ht",
     {{"NONE", "", "none"}, {"A", "3", "dither"}, {"B", "4", "dither"}, {"C", "5", "last"}}},
};

// The first value of the list with the number, searched value by value.
const DbLookupEnum* FirstWithNumber(const DbLookup2* a_precord, int a_iNumber) {
  for (unsigned int i = 0; a_precord->pdblookupenum && i < a_precord->u32EnumCount; i++)
    if (a_precord->pdblookupenum[i].u32Value == (unsigned int)a_iNumber) return &a_precord->pdblookupenum[i];
  return nullptr;
}

// Every number of the list, its neighbours and the ends of the range find
// what the value-by-value search finds.
void ExpectFindsAsSearched(CDbLookup& a_lookup, DbLookup2* a_precord) {
  std::vector<int> numbers = {0, -1, 1, INT_MIN, INT_MAX};
  for (unsigned int i = 0; a_precord->pdblookupenum && i < a_precord->u32EnumCount; i++) {
    const unsigned int number = a_precord->pdblookupenum[i].u32Value;
    numbers.insert(numbers.end(),
                   {(int)(number - 1), (int)number, (int)(number + 1), (int)(number + a_precord->u32EnumCount)});
  }
  for (int number : numbers)
    EXPECT_EQ(FirstWithNumber(a_precord, number), a_lookup.FindDbEnum(a_precord, number))
        << a_precord->szName << " " << number;
}

class LookupTest : public testsupport::PlatformTest {
 protected:
  LookupTest() : PlatformTest({"lookuptest", "log.txt", 1, nullptr, true, true}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    MakeLogDirectory();
  }
  EOSSTS Open(CDbLookup& a_lookup, const std::string& a_text) {
    return a_lookup.Open2(DB_API_1, nullptr, a_text.data(), a_text.size(), false);
  }
};

TEST_F(LookupTest, FindsSettingsByIdAndWords) {
  for (const char* bom : {"", "\xEF\xBB\xBF"}) {
    CDbLookup lookup;
    ASSERT_EQ(OS_STS_SUCCESS, Open(lookup, bom + dbtest::LookupText(kSettings))) << bom;
    DbLookup2* border = lookup.FindEdbid(DB_ID_ADDBORDER);
    ASSERT_NE(nullptr, border);
    EXPECT_STREQ("DB_ID_ADDBORDER", border->szName);
    EXPECT_STREQ("addborder", border->szLexicon);
    EXPECT_EQ(0x400u, border->u32TwainGroup);
    EXPECT_STREQ("???", border->szLabel);
    EXPECT_EQ(border, lookup.FindLexicon("addborder"));
    EXPECT_EQ(border, lookup.FindDriverLexicon("addborder"));
    EXPECT_EQ(lookup.FindEdbid(9), lookup.FindDriverLexicon("ht"));
    // An empty lexicon is in the id index only.
    DbLookup2* learn = lookup.FindEdbid(DB_ID_ACDLEARNMODE);
    ASSERT_NE(nullptr, learn);
    EXPECT_STREQ("", learn->szLexicon);
    EXPECT_EQ(nullptr, lookup.FindLexicon(""));
    EXPECT_EQ(nullptr, lookup.FindDriverLexicon(""));
    EXPECT_EQ(nullptr, lookup.FindEdbid(0));
    EXPECT_EQ(nullptr, lookup.FindEdbid(315));
    EXPECT_EQ(nullptr, lookup.FindLexicon("Addborder"));
  }
}

TEST_F(LookupTest, ValueListsAnswerBothWays) {
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, Open(lookup, dbtest::LookupText(kSettings)));
  DbLookup2* halftone = lookup.FindLexicon("halftone");
  ASSERT_NE(nullptr, halftone);
  ASSERT_EQ(4u, halftone->u32EnumCount);
  EXPECT_STREQ("DB_ID_HALFTONE_ENUM_A", lookup.FindLexiconEnum(halftone, "dither")->szName);
  EXPECT_STREQ("none", lookup.FindDbEnum(halftone, 0)->szLexicon);
  EXPECT_EQ(4u, lookup.FindLexiconEnum(halftone, "dither")[1].u32Value);
  EXPECT_EQ(nullptr, lookup.FindDbEnumIndex(halftone, -1));
  EXPECT_EQ(nullptr, lookup.FindDbEnumIndex(halftone, 4));
  EXPECT_STREQ("last", lookup.FindDbEnumIndex(halftone, 3)->szLexicon);
  EXPECT_EQ(nullptr, lookup.FindLexiconEnum(halftone, "missing"));
  char label[] = "???";
  EXPECT_EQ(halftone->pdblookupenum, lookup.FindLabelEnum(halftone, label));
  // A setting without values.
  DbLookup2* volume = lookup.FindEdbid(DB_ID_ALARMVOLUME);
  ASSERT_NE(nullptr, volume);
  EXPECT_EQ(0u, volume->u32EnumCount);
  EXPECT_EQ(nullptr, lookup.FindDbEnum(volume, 0));
  EXPECT_EQ(nullptr, lookup.FindLexiconEnum(volume, "none"));
  EXPECT_EQ(nullptr, lookup.FindDbEnumIndex(volume, 0));
  // No record at all.
  EXPECT_EQ(nullptr, lookup.FindDbEnum(nullptr, 1));
  EXPECT_TRUE(Logged("a_pdblookup2 is NULL..."));
}

// Numbers that run up by one from the first are found by their distance
// from it; any other list, and a list put in place of the loaded one, is
// searched value by value.  Both find the same value.
TEST_F(LookupTest, ValueByNumberFindsTheFirstWithIt) {
  const std::vector<Setting> settings = {
      {"DB_ID_FROMONE", "1", "fromone", "1", "", {{"FALSE", "1", "false"}, {"TRUE", "2", "true"}}},
      {"DB_ID_FROMZERO", "2", "fromzero", "1", "",
       {{"A", "0", "a"}, {"B", "1", "b"}, {"C", "2", "c"}, {"D", "3", "d"}}},
      {"DB_ID_ONE", "3", "one", "1", "", {{"ONLY", "7", "only"}}},
      {"DB_ID_ACROSSTOP", "4", "acrosstop", "1", "",
       {{"A", "fffffffe", "a"}, {"B", "ffffffff", "b"}, {"C", "0", "c"}, {"D", "1", "d"}}},
      {"DB_ID_GAPS", "5", "gaps", "1", "", {{"A", "1", "a"}, {"B", "6", "b"}, {"C", "7", "c"}}},
      {"DB_ID_DOWN", "6", "down", "1", "", {{"A", "3", "a"}, {"B", "2", "b"}, {"C", "1", "c"}}},
      {"DB_ID_REPEATS", "7", "repeats", "1", "", {{"A", "1", "a"}, {"B", "1", "b"}, {"C", "2", "c"}}},
      {"DB_ID_RUNTHENBACK", "8", "runthenback", "1", "", {{"A", "1", "a"}, {"B", "2", "b"}, {"C", "1", "c"}}},
      {"DB_ID_EMPTYFIRST", "9", "emptyfirst", "1", "", {{"NONE", "", "none"}, {"A", "1", "a"}}},
      {"DB_ID_NONE", "a", "none", "1", "", {}},
  };
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, Open(lookup, dbtest::LookupText(settings)));
  for (int id = 1; id <= 10; id++) {
    DbLookup2* record = lookup.FindEdbid(id);
    ASSERT_NE(nullptr, record) << id;
    ExpectFindsAsSearched(lookup, record);
  }
  DbLookup2* fromOne = lookup.FindEdbid(1);
  EXPECT_STREQ("true", lookup.FindDbEnum(fromOne, 2)->szLexicon);
  EXPECT_EQ(nullptr, lookup.FindDbEnum(fromOne, 0));
  EXPECT_EQ(nullptr, lookup.FindDbEnum(fromOne, 3));
  EXPECT_STREQ("c", lookup.FindDbEnum(lookup.FindEdbid(4), 0)->szLexicon);
  EXPECT_STREQ("a", lookup.FindDbEnum(lookup.FindEdbid(7), 1)->szLexicon);
  // A list a setting puts in place of the loaded one, as a stamp folder's
  // files do; then the loaded list cut short.
  DbLookupEnum* loaded = fromOne->pdblookupenum;
  DbLookupEnum other[2] = {{"DB_ID_FROMONE_ENUM_X", 5, "x", "x"}, {"DB_ID_FROMONE_ENUM_Y", 6, "y", "y"}};
  {
    CDbLookupWritable writable(fromOne);  // the first record begins the block
    fromOne->pdblookupenum = other;
  }
  ExpectFindsAsSearched(lookup, fromOne);
  EXPECT_EQ(nullptr, lookup.FindDbEnum(fromOne, 1));
  EXPECT_EQ(&other[1], lookup.FindDbEnum(fromOne, 6));
  {
    CDbLookupWritable writable(fromOne);  // the first record begins the block
    fromOne->pdblookupenum = loaded;
    fromOne->u32EnumCount = 1;
  }
  ExpectFindsAsSearched(lookup, fromOne);
  EXPECT_EQ(nullptr, lookup.FindDbEnum(fromOne, 2));
  {
    CDbLookupWritable writable(fromOne);  // the first record begins the block
    fromOne->u32EnumCount = 2;
  }
  EXPECT_EQ(&loaded[1], lookup.FindDbEnum(fromOne, 2));
  // A record that is not the dictionary's own.
  DbLookupEnum mine[2] = {{"DB_ID_MINE_ENUM_A", 1, "a", "a"}, {"DB_ID_MINE_ENUM_B", 2, "b", "b"}};
  DbLookup2 record = {"DB_ID_MINE", 1, "mine", 0, "", "", 2, mine, false};
  ExpectFindsAsSearched(lookup, &record);
  EXPECT_EQ(&mine[1], lookup.FindDbEnum(&record, 2));
}

TEST_F(LookupTest, TwainGroupsAreOredTogether) {
  std::string text = dbtest::LookupText(kSettings);
  const std::string group = "<k>400</k>";
  text.replace(text.find(group), group.size(), "<k>400</k><k>10</k>");
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, Open(lookup, text));
  EXPECT_EQ(0x410u, lookup.FindEdbid(DB_ID_ADDBORDER)->u32TwainGroup);
}

// Texts that would overrun the tables or the text are refused whole; the
// sanitizer build sees every write.
TEST_F(LookupTest, RefusesCraftedTexts) {
  std::vector<Setting> many;
  for (int i = 1; i <= 600; i++) many.push_back({"DB_ID_X" + std::to_string(i), dbtest::Hex6(i), "x" + std::to_string(i), "1", "", {}});
  const std::string good = dbtest::LookupText(kSettings);
  struct Case {
    const char* szWhat;
    std::string text;
    const char* szLogged;
  } cases[] = {
      {"more settings than announced", dbtest::LookupText(kSettings, -1), "More settings than the header announces"},
      {"more values than announced", dbtest::LookupText(kSettings, 0, -2), "More values than the header announces"},
      {"600 settings", dbtest::LookupText(many), "Too many settings"},
      {"600 settings announced as few", dbtest::LookupText(many, -590), "More settings than the header announces"},
      {"cut text", good.substr(0, good.size() / 2), "DocumentLoad failed"},
      {"missing closing tag", good.substr(0, good.size() - 9), "DocumentLoad failed"},
      {"field before a setting", "<lookup records='000000' enums='000000'><b>1</b></lookup>", "Field outside a setting"},
      {"value field before a value",
       "<lookup records='000000' enums='000000'><a>DB_ID_A</a><b>1</b><Z><m>1</m></Z></lookup>",
       "Field outside a value"},
      {"no header counts", "<lookup><a>DB_ID_A</a></lookup>", "NodeGetProperty failed"},
      {"empty text", "", "DocumentLoad failed"},
  };
  for (const Case& c : cases) {
    CDbLookup lookup;
    EXPECT_EQ(OS_STS_FAIL, Open(lookup, c.text)) << c.szWhat;
    EXPECT_TRUE(Logged(c.szLogged)) << c.szWhat;
    EXPECT_EQ(nullptr, lookup.FindEdbid(1)) << c.szWhat;
    EXPECT_EQ(nullptr, lookup.FindLexicon("addborder")) << c.szWhat;
  }
  // The refused dictionary can be loaded again.
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_FAIL, Open(lookup, dbtest::LookupText(kSettings, -1)));
  ASSERT_EQ(OS_STS_SUCCESS, Open(lookup, good));
  EXPECT_NE(nullptr, lookup.FindEdbid(DB_ID_ADDBORDER));
}

TEST_F(LookupTest, RefusesUnknownInterfaceAndMissingResource) {
  CDbLookup lookup;
  const std::string text = dbtest::LookupText(kSettings);
  EXPECT_EQ(13, lookup.Open2((EDBAPI)2, nullptr, text.data(), text.size(), false));
  EXPECT_TRUE(Logged("Unrecognized API...2"));
  const std::string missing = m_dir / "absent.so";
  EXPECT_EQ(13, lookup.Open2(DB_API_1, missing.c_str(), nullptr, 0, false));
  EXPECT_TRUE(Logged("Error finding API...LOOKUP"));
}

TEST_F(LookupTest, DumpNamesCarryTheTime) {
  const OsTimeRecord at = {2026, 12, 1, 14, 14, 5, 9, 7};
  char path[OS_PATH_SIZE];
  ASSERT_TRUE(CDbLookupImpl::DumpPath(path, sizeof path, "/logs", "lookup.txt", at));
  EXPECT_STREQ("/logs/lookup_140509007.txt", path);
  ASSERT_TRUE(CDbLookupImpl::DumpPath(path, sizeof path, "/logs", nullptr, at));
  EXPECT_STREQ("/logs/VsqDbLookup_140509007.txt", path);
  ASSERT_TRUE(CDbLookupImpl::DumpPath(path, sizeof path, "/logs", "plain", at));
  EXPECT_STREQ("/logs/plain_140509007", path);
  EXPECT_FALSE(CDbLookupImpl::DumpPath(path, sizeof path, "", "lookup.txt", at)) << "no log directory, no dump";

  CDbLookupImpl impl;
  impl.DumpAt("lookup.txt", at);
  EXPECT_FALSE(testsupport::FileExists(m_logDir + "/lookup_140509007.txt")) << "nothing before loading";
  const std::string text = dbtest::LookupText(kSettings);
  ASSERT_EQ(OS_STS_SUCCESS, impl.Open2(DB_API_1, nullptr, text.data(), text.size(), false));
  impl.DumpAt("lookup.txt", at);
  impl.DumpAt(nullptr, at);
  const std::string dump = testsupport::ReadFileText(m_logDir + "/lookup_140509007.txt");
  EXPECT_EQ(dump, testsupport::ReadFileText(m_logDir + "/VsqDbLookup_140509007.txt"));
  char line[512];
  snprintf(line, sizeof line, "%-40.40s(%4ld) %-40.40s %-40.40s 0x%04lx %-40.40s %4d\r\n", "DB_ID_ADDBORDER", 2L,
           "addborder", "addborder", 0x400UL, "???", 2);
  EXPECT_NE(std::string::npos, dump.find(line)) << dump;
  snprintf(line, sizeof line, "\t%-40.40s %-40.40s %-40.40s\r\n", "DB_ID_HALFTONE_ENUM_B", "dither", "???");
  EXPECT_NE(std::string::npos, dump.find(line)) << dump;
}

// Once loaded, the text and the records fault on a stray write; the write
// bracket lets a change through.
TEST_F(LookupTest, LoadedDictionaryIsWriteProtected) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, Open(lookup, dbtest::LookupText(kSettings)));
  DbLookup2* first = lookup.FindEdbid(DB_ID_ACDLEARNMODE);
  ASSERT_NE(nullptr, first);
  // Each death runs in a child that set up a folder of its own and dies
  // before its destructors: it removes that folder first.
  EXPECT_DEATH((m_dir.Remove(), first->u32TwainGroup = 1), "");
  EXPECT_DEATH((m_dir.Remove(), const_cast<char*>(first->szName)[0] = 'X'), "");
  {
    CDbLookupWritable writable(first);
    first->szLabel = "written";
  }
  EXPECT_STREQ("written", lookup.FindEdbid(DB_ID_ACDLEARNMODE)->szLabel);
  EXPECT_DEATH((m_dir.Remove(), first->szLabel = "stray"), "");
  // The values stay writable.
  first->pdblookupenum[0].szLabel = "value";
  EXPECT_STREQ("value", lookup.FindDbEnum(first, 1)->szLabel);
}

// The datums of the tests' catalogue point at the loaded records.
class LookupLinkTest : public dbtest::CatalogueTest {};

TEST_F(LookupLinkTest, DatumsPointAtTheirRecords) {
  const std::vector<Setting> settings = {
      {"DB_ID_ADDBORDER", "2", "addborder", "400", "", {}},
      {"DB_ID_FRAMEWIDTH", "70", "framewidth", "40", "", {}},
      {"DB_ID_XRESOLUTION", "13a", "xresolution", "1", "resolution", {{"100", "64", "100"}, {"200", "c8", "200"}}},
  };
  const std::string text = dbtest::LookupText(settings);
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, lookup.Open2(DB_API_1, nullptr, text.data(), text.size(), true));
  DbLookup2* resolution = lookup.FindEdbid(DB_ID_XRESOLUTION);
  DbLookup2* width = lookup.FindEdbid(DB_ID_FRAMEWIDTH);
  ASSERT_NE(nullptr, resolution);
  ASSERT_NE(nullptr, width);
  for (int bin = DB_BIN_SEARCH; bin < DB_BIN_LAST; bin++) {
    EXPECT_EQ(resolution, Find(0, DB_ID_XRESOLUTION, bin)->GetLookup2()) << bin;
    EXPECT_EQ(width, Find(0, DB_ID_FRAMEWIDTH, bin)->GetLookup2()) << bin;
  }
  for (int window = 1; window <= dbtest::kProxyWindows; window++)
    for (int bin = DB_BIN_BITONAL_FRONT; bin <= DB_BIN_COLOR_REAR; bin++) {
      CDbDatum* proxy = Find(window, DB_ID_FRAMEWIDTH, bin);
      ASSERT_EQ(window, proxy->GetWindow());
      EXPECT_EQ(width, proxy->GetLookup2());
    }
  // A setting the text does not name keeps the record it had.
  EXPECT_EQ(&m_records[DB_ID_JPEGQUALITY], Find(0, DB_ID_JPEGQUALITY, DB_BIN_MACHINE)->GetLookup2());
  // The first record is where other parts find the records block.
  EXPECT_EQ(lookup.FindEdbid(DB_ID_ADDBORDER), CDbLookupWritable::LinkedRecords());
}

TEST_F(LookupLinkTest, DestroyedDictionaryIsNoLongerFound) {
  const std::string text = dbtest::LookupText({{"DB_ID_ADDBORDER", "2", "addborder", "400", "", {}}});
  {
    CDbLookup lookup;
    ASSERT_EQ(OS_STS_SUCCESS, lookup.Open2(DB_API_1, nullptr, text.data(), text.size(), true));
    ASSERT_NE(nullptr, CDbLookupWritable::LinkedRecords());
  }
  EXPECT_EQ(nullptr, CDbLookupWritable::LinkedRecords());
}

// The library's own dictionary: every setting by id, lexicon and driver
// lexicon, every value by number and by word.
TEST_F(LookupTest, LibraryDictionaryHoldsEverySetting) {
  if (!dbtest::LibraryHas("LOOKUP")) GTEST_SKIP() << "the library carries no LOOKUP resource";
  g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, lookup.Open2(DB_API_1, DB_LOOKUP_LOCAL, nullptr, 0, false));
  EXPECT_STREQ("DB_ID_ADDBORDER", lookup.FindEdbid(DB_ID_ADDBORDER)->szName);
  EXPECT_STREQ("DB_ID_XRESOLUTION", lookup.FindEdbid(DB_ID_XRESOLUTION)->szName);
  int values = 0;
  for (int id = 1; id < DB_ID_LAST; id++) {
    DbLookup2* record = lookup.FindEdbid(id);
    // Two numbers name no setting.
    if (id == 156 || id == 157) continue;
    ASSERT_NE(nullptr, record) << id;
    EXPECT_EQ((unsigned int)id, record->u32Id);
    if (record->szLexicon[0]) {
      DbLookup2* byWord = lookup.FindLexicon(record->szLexicon);
      ASSERT_NE(nullptr, byWord) << record->szLexicon;
      EXPECT_STREQ(record->szLexicon, byWord->szLexicon);
    }
    if (record->szDriverLexicon[0]) {
      DbLookup2* byWord = lookup.FindDriverLexicon(record->szDriverLexicon);
      ASSERT_NE(nullptr, byWord) << record->szDriverLexicon;
      EXPECT_STREQ(record->szDriverLexicon, byWord->szDriverLexicon);
    }
    ExpectFindsAsSearched(lookup, record);
    for (unsigned int v = 0; v < record->u32EnumCount; v++, values++) {
      DbLookupEnum* value = lookup.FindDbEnumIndex(record, (int)v);
      DbLookupEnum* byNumber = lookup.FindDbEnum(record, (int)value->u32Value);
      DbLookupEnum* byWord = lookup.FindLexiconEnum(record, value->szLexicon);
      ASSERT_NE(nullptr, byNumber);
      ASSERT_NE(nullptr, byWord);
      // Repeated numbers and words answer with their first value.
      EXPECT_LE(byNumber, value);
      EXPECT_LE(byWord, value);
      EXPECT_EQ(value->u32Value, byNumber->u32Value);
      EXPECT_STREQ(value->szLexicon, byWord->szLexicon);
    }
  }
  EXPECT_EQ(nullptr, lookup.FindEdbid(DB_ID_LAST));
  // Every value of the text is in a list.
  COsResource resource;
  ASSERT_EQ(OS_STS_SUCCESS, resource.Open(DRV_LIBRARY_PATH, "LOOKUP", 1));
  const std::string text(static_cast<const char*>(resource.GetPointer()), resource.GetSize());
  int inText = 0;
  for (size_t at = text.find("<m>"); at != std::string::npos; at = text.find("<m>", at + 1)) inText++;
  EXPECT_EQ(inText, values);
}

}  // namespace
