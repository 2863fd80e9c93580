// The label table: a crafted LABELS text loaded in the current language or
// its fall-back, searched, walked by index, refused when crafted to
// overrun; the labels written into the setting dictionary; the dump; and
// the library's own labels.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdblabel.h"
#include "db/db_cdblabelimpl.h"
#include "db/db_cdblookup.h"
#include "os/os_coscfg.h"
#include "os/os_coslocale.h"
#include "tests/db/test_dbcatalogue_support.h"
#include "tests/db/test_dblookup_support.h"
#include "tests/support/platform_test.h"

namespace {

using dbtest::Label;

const std::vector<std::string> kLanguages = {"en_usa", "ar_arb", "ch_chn", "ch_twn", "cs_cze", "de_deu"};

std::vector<std::string> Texts(const std::string& a_english, const std::string& a_german) {
  return {a_english, a_english, a_english, a_english, a_english, a_german};
}

std::string LongText(size_t a_u64Characters) {
  std::string text;
  for (size_t i = 0; i < a_u64Characters; i++) text += "\xC3\xA9";  // é
  return text;
}

const std::vector<Label> kLabels = {
    {"tooltip_help", Texts("Help", "Hilfe")},
    {"about_accessories", Texts("Accessories", "Zubeh\xC3\xB6r")},
    {"profiles_modified", Texts("<changed>", "<ge\xC3\xA4ndert>")},
    // Only English: the German column has no text for it.
    {"only_english", {"English only"}},
    {"xresolution", Texts("Resolution", "Aufl\xC3\xB6sung")},
    {"enum_xresolution_200", Texts("200 dpi", "200 dpi")},
    {"enum_colortable_file00", Texts("Table one", "Tabelle eins")},
    {"enum_colortable_file01", Texts("Table two", "Tabelle zwei")},
    {"long", Texts(LongText(5000), LongText(5000))},
};

// The tests' own locale, its current language set per test.
class LabelTest : public testsupport::PlatformTest {
 protected:
  LabelTest() : PlatformTest({"labeltest", "log.txt", 1, nullptr, true, true}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    MakeLogDirectory();
    for (auto& row : s_oslanguagelookup) row.iState = OS_LANGSTATE_SHIPPED;
    m_locale = std::make_unique<COsLocale>();
  }
  void TearDown() override {
    m_locale.reset();
    PlatformTest::TearDown();
  }
  EOSSTS Load(CDbLabelImpl& a_labels, EOSLANGUAGE a_eLanguage, const std::string& a_text) {
    m_locale->SetLanguage(a_eLanguage);
    return a_labels.LoadText(m_locale->GetLanguageName(), a_text.data(), a_text.size());
  }
  std::unique_ptr<COsLocale> m_locale;
};

TEST_F(LabelTest, LoadsTheCurrentLanguageOrEnglish) {
  const std::string text = dbtest::LabelsText(kLanguages, kLabels);
  CDbLabelImpl labels;
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_DE_DEU, text));
  EXPECT_STREQ("Hilfe", labels.Get("tooltip_help", -1));
  EXPECT_STREQ("<ge\xC3\xA4ndert>", labels.Get("profiles_modified", -1));
  EXPECT_EQ(nullptr, labels.Get("only_english", -1));
  EXPECT_EQ(nullptr, labels.Get("unknown", -1));
  EXPECT_EQ(8, labels.GetCount());
  // A language without a column, nor any related one: English.
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_FR_FRA, text));
  EXPECT_STREQ("Help", labels.Get("tooltip_help", -1));
  EXPECT_STREQ("English only", labels.Get("only_english", -1));
  EXPECT_STREQ("<changed>", labels.Get("profiles_modified", -1));
  // Without the comma in the directory the first language is used.
  std::string noComma = text;
  noComma.replace(noComma.find("<de_deu>bytes=000010,6"), 22, "<de_deu>bytes=000010");
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_DE_DEU, noComma));
  EXPECT_TRUE(Logged("Couldn't find the comma, using first language.."));
  EXPECT_STREQ("Help", labels.Get("tooltip_help", -1));
  // A byte-order mark is passed over.
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_DE_DEU, "\xEF\xBB\xBF" + text));
  EXPECT_STREQ("Hilfe", labels.Get("tooltip_help", -1));
}

TEST_F(LabelTest, IndexFormWalksTheTableInIdOrder) {
  CDbLabelImpl labels;
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_EN_USA, dbtest::LabelsText(kLanguages, kLabels)));
  const int count = labels.GetCount();
  ASSERT_EQ(9, count);
  const char* block = labels.Get(nullptr, 0);
  ASSERT_NE(nullptr, block);
  EXPECT_STREQ("about_accessories", block);
  EXPECT_STREQ("Accessories", block + strlen(block) + 1);
  std::string previous;
  for (int i = 0; i < count; i++) {
    block = labels.Get(nullptr, i);
    ASSERT_NE(nullptr, block);
    EXPECT_LT(previous, std::string(block));
    previous = block;
  }
  EXPECT_EQ(nullptr, labels.Get(nullptr, count));
  // The long text is cut to the block on a character boundary.
  for (int i = 0; i < count; i++) {
    block = labels.Get(nullptr, i);
    if (strcmp(block, "long") != 0) continue;
    const std::string cut = block + 5;
    EXPECT_LE(cut.size(), DB_LABEL_BLOCK_SIZE - 6);
    EXPECT_GT(cut.size(), DB_LABEL_BLOCK_SIZE - 8);
    EXPECT_EQ(0u, cut.size() % 2) << "half a character left";
    EXPECT_EQ(LongText(cut.size() / 2), cut);
  }
}

// Fixed label fields (the colour-table names among them) take the longest
// start of a translated text that ends on a character boundary.
TEST(LabelFit, CutsTextsOnACharacterBoundary) {
  const struct {
    const char* szText;
    unsigned long u64Room;
    unsigned long u64Fit;
  } cases[] = {
      {"abc", 5, 3},                        // fits whole
      {"abcdef", 4, 4},                     // plain bytes cut at the room
      {"ab\xC3\xA4", 3, 2},                 // a two-byte letter across the edge goes whole
      {"\xE2\x82\xAC\xE2\x82\xAC", 4, 3},  // so does a three-byte sign
      {"\xE2\x82\xAC", 0, 0},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.u64Fit, CDbLabelImpl::Utf8Fit(c.szText, strlen(c.szText), c.u64Room)) << c.szText << " " << c.u64Room;
}

TEST_F(LabelTest, ThreadsWalkingTheIndexKeepTheirOwnBlocks) {
  CDbLabelImpl labels;
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_EN_USA, dbtest::LabelsText(kLanguages, kLabels)));
  auto walk = [&labels](int a_iIndex, bool* a_pblSame) {
    const std::string first = labels.Get(nullptr, a_iIndex);
    *a_pblSame = true;
    for (int round = 0; round < 2000; round++) {
      const char* block = labels.Get(nullptr, a_iIndex);
      if (first != block) *a_pblSame = false;
    }
  };
  bool same0 = false;
  bool same1 = false;
  std::thread a(walk, 0, &same0);
  std::thread b(walk, 1, &same1);
  a.join();
  b.join();
  EXPECT_TRUE(same0);
  EXPECT_TRUE(same1);
}

// Texts crafted to overrun the index or the buffer, or cut short, are
// refused and leave the table empty; the sanitizer build sees every write.
TEST_F(LabelTest, RefusesCraftedTexts) {
  const std::string good = dbtest::LabelsText(kLanguages, kLabels);
  std::vector<Label> many;
  for (int i = 0; i < 8200; i++) many.push_back({"l" + std::to_string(i), {"x"}});
  std::string noDirectory = good;
  noDirectory.replace(noDirectory.find("<a>bytes="), 9, "<a>bytez=");
  std::string noEnd = good;
  noEnd.replace(noEnd.find("<endlangs>"), 10, "<endlingo>");
  std::string french = dbtest::LabelsText({"fr_fra"}, {{"tooltip_help", {"Aide"}}});
  struct Case {
    const char* szWhat;
    std::string text;
    const char* szLogged;
  } cases[] = {
      {"more than 8192 labels", dbtest::LabelsText({"en_usa"}, many), "Too many labels"},
      {"header beyond the text", dbtest::LabelsText(kLanguages, {{"one", Texts("a", "b")}}, 5000), "More labels announced"},
      {"no directory", noDirectory, "Load: Invalid file format"},
      {"no directory end", noEnd, "Load: Invalid file format"},
      {"no usable language", french, "Load: English not found, so bail..."},
      {"cut text", good.substr(0, good.size() / 2), "DocumentLoad failed"},
      {"missing closing tag", good.substr(0, good.size() - 9), "DocumentLoad failed"},
  };
  for (const Case& c : cases) {
    CDbLabelImpl labels;
    EXPECT_EQ(OS_STS_FAIL, Load(labels, OS_LANGUAGE_DE_DEU, c.text)) << c.szWhat;
    EXPECT_TRUE(Logged(c.szLogged)) << c.szWhat;
    EXPECT_EQ(nullptr, labels.Get("tooltip_help", -1)) << c.szWhat;
    EXPECT_EQ(nullptr, labels.Get(nullptr, 0)) << c.szWhat;
  }
  // More labels than the header announces: the rest is left out.
  CDbLabelImpl labels;
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_EN_USA, dbtest::LabelsText(kLanguages, kLabels, -7)));
  EXPECT_EQ(3, labels.GetCount());
  // Labels after the directory without any "a": an empty table.
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_EN_USA, dbtest::LabelsText(kLanguages, {})));
  EXPECT_EQ(0, labels.GetCount());
}

TEST_F(LabelTest, DumpListsTheLabelsInIdOrder) {
  CDbLabelImpl labels;
  labels.Dump(nullptr);
  EXPECT_FALSE(testsupport::FileExists(m_logDir + "/VsqLabel.txt"));
  ASSERT_EQ(OS_STS_SUCCESS, Load(labels, OS_LANGUAGE_DE_DEU, dbtest::LabelsText(kLanguages, kLabels)));
  labels.Dump(nullptr);
  const std::string dump = testsupport::ReadFileText(m_logDir + "/VsqLabel.txt");
  char line[256];
  snprintf(line, sizeof line, "%-40.40s %04lx <%s>\r\n", "about_accessories", 0UL, "Zubeh\xC3\xB6r");
  EXPECT_EQ(0u, dump.find(line)) << dump;
  snprintf(line, sizeof line, "%-40.40s %04lx <%s>\r\n", "tooltip_help", 0UL, "Hilfe");
  EXPECT_NE(std::string::npos, dump.find(line));
  labels.Dump(m_dir.path().c_str());
  EXPECT_EQ(dump, testsupport::ReadFileText(m_dir / "VsqLabel.txt"));
}

// The colour-table list of the tests: a head entry, two built-in tables
// and a device file, then the end.
const char* ColorTables(int a_iList, int a_iIndex, unsigned int* a_pu32Value) {
  struct Entry {
    unsigned int u32Value;
    const char* szName;
  };
  static const Entry kColor[] = {{9, "head"}, {1, "builtin"}, {3, "My own table"}, {9, "not a value"}, {0, "end"},
                                 {4, "past the end"}};
  static const Entry kEcdo[] = {{2, "(none)"}, {5, "Red dropout"}, {0, ""}};
  const Entry* list = a_iList == DB_LABELLIST_COLORTABLE ? kColor : kEcdo;
  const int count = a_iList == DB_LABELLIST_COLORTABLE ? 6 : 3;
  if (a_iIndex >= count) return nullptr;
  *a_pu32Value = list[a_iIndex].u32Value;
  return list[a_iIndex].szName;
}

// The labels reach the dictionary's write-protected records: the write
// bracket is what lets them in.
class LabelDictionaryTest : public dbtest::CatalogueTest {};

TEST_F(LabelDictionaryTest, LabelsSettingsAndValues) {
  Build({DB_ID_COLORTABLE, DB_CONTAINERTYPE_ENUM, 0, 1, 0, "colortable", "", 0, nullptr, 0});
  Build({DB_ID_ECDO, DB_CONTAINERTYPE_ENUM, 0, 1, 0, "ecdo", "", 0, nullptr, 0});
  const std::vector<dbtest::Setting> settings = {
      {"DB_ID_COLORTABLE", "34", "colortable", "1", "", {{"FILE00", "1", "file00"}, {"FILE01", "3", "file01"}, {"FILE02", "4", "file02"}}},
      {"DB_ID_ECDO", "5d", "ecdo", "1", "", {{"NONE", "2", "none"}, {"RED", "5", "red"}}},
      {"DB_ID_JPEGQUALITY", "a0", "jpegquality", "1", "", {}},
      {"DB_ID_XRESOLUTION", "13a", "xresolution", "1", "", {{"100", "64", "100"}, {"200", "c8", "200"}}},
  };
  char jpeg[8];
  snprintf(jpeg, sizeof jpeg, "%x", DB_ID_JPEGQUALITY);
  std::vector<dbtest::Setting> named = settings;
  named[2].id = jpeg;
  const std::string lookupText = dbtest::LookupText(named);
  CDbLookup lookup;
  ASSERT_EQ(OS_STS_SUCCESS, lookup.Open2(DB_API_1, nullptr, lookupText.data(), lookupText.size(), true));
  COsLocale locale;
  locale.SetLanguage(OS_LANGUAGE_DE_DEU);
  CDbLabel::SetDeviceLists(ColorTables);
  CDbLabelImpl labels;
  const std::string text = dbtest::LabelsText(kLanguages, kLabels);
  ASSERT_EQ(OS_STS_SUCCESS, labels.LoadText(locale.GetLanguageName(), text.data(), text.size()));
  CDbLabel::SetDeviceLists(nullptr);

  DbLookup2* resolution = lookup.FindEdbid(DB_ID_XRESOLUTION);
  EXPECT_STREQ("Aufl\xC3\xB6sung", resolution->szLabel);
  EXPECT_STREQ("???", lookup.FindDbEnum(resolution, 100)->szLabel);
  EXPECT_STREQ("200 dpi", lookup.FindDbEnum(resolution, 200)->szLabel);
  EXPECT_STREQ("???", lookup.FindEdbid(DB_ID_JPEGQUALITY)->szLabel);
  DbLookup2* colortable = lookup.FindEdbid(DB_ID_COLORTABLE);
  EXPECT_STREQ("Tabelle eins", lookup.FindDbEnum(colortable, 1)->szLabel);
  EXPECT_STREQ("My own table", lookup.FindDbEnum(colortable, 3)->szLabel);
  EXPECT_STREQ("???", lookup.FindDbEnum(colortable, 4)->szLabel);
  char label[] = "My own table";
  EXPECT_EQ(lookup.FindDbEnum(colortable, 3), lookup.FindLabelEnum(colortable, label));
  DbLookup2* ecdo = lookup.FindEdbid(DB_ID_ECDO);
  EXPECT_STREQ("???", lookup.FindDbEnum(ecdo, 2)->szLabel);
  EXPECT_STREQ("Red dropout", lookup.FindDbEnum(ecdo, 5)->szLabel);
}

// The library's own labels, in the locale's language.
TEST_F(LabelTest, LibraryLabelsInTheCurrentLanguage) {
  if (!dbtest::LibraryHas("LABELS")) GTEST_SKIP() << "the library carries no LABELS resource";
  g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_DRIVERPATH, DRV_LIBRARY_PATH);
  CDbLabel labels;
  m_locale->SetLanguage(OS_LANGUAGE_DE_DEU);
  ASSERT_EQ(OS_STS_SUCCESS, labels.Open());
  EXPECT_STREQ("Hilfe", labels.Get("tooltip_help", -1));
  ASSERT_EQ(OS_STS_SUCCESS, labels.Open());
  EXPECT_TRUE(Logged("Language strings already loaded de_deu"));
  const char* first = labels.Get(nullptr, 0);
  ASSERT_NE(nullptr, first);
  // The block: the id in strcmp order first, a NUL, then its text.
  const std::string id = first;
  EXPECT_STREQ(labels.Get(id.c_str(), -1), first + id.size() + 1);
  const char* second = labels.Get(nullptr, 1);
  ASSERT_NE(nullptr, second);
  EXPECT_LT(id, std::string(second));
  m_locale->SetLanguage(OS_LANGUAGE_VI_VNM);
  ASSERT_EQ(OS_STS_SUCCESS, labels.Open());
  EXPECT_STREQ("Help", labels.Get("tooltip_help", -1));
  labels.Close();
  EXPECT_EQ(nullptr, labels.Get("tooltip_help", -1));
}

}  // namespace
