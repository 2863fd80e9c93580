// The model configuration store: key kinds, numbers from texts, value-list
// walks in table order, the fixed capacity, empty-store reads and the
// language chosen for each device component.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "db/db_cdbdatum.h"
#include "db/db_cdbenum.h"
#include "os/os_coslocale.h"
#include "tests/db/test_cdbconfig_support.h"

namespace {

using cfgtest::ConfigTest;

// Adds nothing of its own to the shared fixture. Make gives each test its store, Logged looks a
// message up in the log and Walk joins a value list with commas; the language tests further down
// have a fixture of their own because they also need a locale and a setting.
class DbConfig : public ConfigTest {};

// The text is kept whole beside the number. A sign is not a digit here, so "-5" and "+7" both give
// 0, while "12mm" gives 12. The range bounds of an inquiry follow another rule and do take a sign.
TEST_F(DbConfig, SetStringTakesTheNumberOfLeadingDigitsOnly) {
  CDbConfig* config = Make();
  struct Case {
    const char* szText;
    long lNumber;
  } cases[] = {{"21300", 21300}, {"abc", 0}, {"-5", 0}, {"12mm", 12}, {"+7", 0}};
  for (const Case& c : cases) {
    // The same key is written on every round, so a number left over from the round before would
    // show: after "21300" the text "abc" has to bring 21300 back to 0.
    config->SetString("zoomtofitwidth", c.szText, DB_CONFIG_TARGET_SCANNER);
    EXPECT_EQ(c.lNumber, config->GetNumber("zoomtofitwidth", DB_CONFIG_TARGET_SCANNER)) << c.szText;
    EXPECT_STREQ(c.szText, config->GetString("zoomtofitwidth", DB_CONFIG_TARGET_SCANNER));
  }
  // A null text does not remove the key. It takes the place of the last text, "+7", and leaves an
  // entry that exists, has no text and counts as 0.
  config->SetString("zoomtofitwidth", nullptr, DB_CONFIG_TARGET_SCANNER);
  EXPECT_TRUE(config->Exists("zoomtofitwidth", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(nullptr, config->GetString("zoomtofitwidth", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(0, config->GetNumber("zoomtofitwidth", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(DbConfig, PlainKeysNumbersAndAbsentKeys) {
  CDbConfig* config = Make();
  config->Add("duplex", DB_CONFIG_TARGET_SCANNER);
  config->Add("duplex", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(0, config->GetNumber("duplex", DB_CONFIG_TARGET_SCANNER));
  // An absent key reads as -1 where a key added without a value reads as 0, so the two can be told
  // apart by the number alone.
  EXPECT_EQ(-1, config->GetNumber("simplex", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(Logged("cfg>>> getnum simplex"));
  // Setting a number creates the key without an Add before it, but gives it no text. The target
  // belongs to the key: what is set for the feeder is not there for the flatbed.
  config->SetNumber("sheetcount", 42, DB_CONFIG_TARGET_ADF);
  EXPECT_EQ(42, config->GetNumber("sheetcount", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(nullptr, config->GetString("sheetcount", DB_CONFIG_TARGET_ADF));
  EXPECT_FALSE(config->Exists("sheetcount", DB_CONFIG_TARGET_FLATBED));
  // An absent bound reads as 0, not as the -1 of GetNumber, so a caller who must tell a missing
  // bound from a bound of 0 has to ask Exists.
  EXPECT_EQ(0, config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_SCANNER));
  config->RangeSetMin("sheetheight", 50, DB_CONFIG_TARGET_ADF);
  config->RangeSetMax("sheetheight", 4064, DB_CONFIG_TARGET_ADF);
  EXPECT_EQ(50, config->RangeGetMin("sheetheight", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(4064, config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_ADF));
  // A bound is an ordinary entry whose name is put together from the identifier, the target's word
  // and the kind of bound: sheetheight, _adf, _rangemax. With no target nothing is appended, so
  // the full name reaches the same 4064.
  EXPECT_EQ(4064, config->GetNumber("sheetheight_adf_rangemax", DB_CONFIG_TARGET_NONE));
  // The key was added twice, yet one Delete is enough, because the second Add found the entry and
  // made no other.
  config->Delete("duplex", DB_CONFIG_TARGET_SCANNER);
  EXPECT_FALSE(config->Exists("duplex", DB_CONFIG_TARGET_SCANNER));
  // Argument checks come before anything else.
  EXPECT_FALSE(config->Exists("", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(Logged("cfg>>> a_szId is null or empty..."));
  EXPECT_FALSE(config->EnumExists("imageformat", nullptr, DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(Logged("cfg>>> a_szEnum is null or empty..."));
  // An empty previous value is refused and does not mean "start from the front"; a walk has to
  // begin with EnumGetFirst.
  EXPECT_EQ(nullptr, config->EnumGetNext("imageformat", "", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(Logged("cfg>>> a_szPrevEnum is null or empty..."));
}

TEST_F(DbConfig, ValueListsComeOutInByteOrderAndTargetsAreSeparate) {
  CDbConfig* config = Make("<dbconfig/>");
  // The order of adding differs from the order of the walk on purpose: rgb_24, bw, gray_8 go in,
  // and bw, gray_8, rgb_24 come out.
  for (const char* value : {"rgb_24", "bw", "gray_8"}) config->EnumAdd("imageformat", value, DB_CONFIG_TARGET_SCANNER);
  EXPECT_STREQ("bw", config->EnumGetFirst("imageformat", DB_CONFIG_TARGET_SCANNER));
  EXPECT_STREQ("gray_8", config->EnumGetNext("imageformat", "bw", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(nullptr, config->EnumGetNext("imageformat", "rgb_24", DB_CONFIG_TARGET_SCANNER));
  // The previous value must itself be in the list. "color" would sort between bw and gray_8, but
  // the answer is null and not gray_8, so a loop that deletes the value it stands on must fetch
  // the next one first.
  EXPECT_EQ(nullptr, config->EnumGetNext("imageformat", "color", DB_CONFIG_TARGET_SCANNER));
  EXPECT_FALSE(config->EnumExists("imageformat", "bw", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(nullptr, config->EnumGetFirst("imageformat", DB_CONFIG_TARGET_ADF));
  // A neighbouring identifier that shares the first letters is another list.
  config->EnumAdd("imageformatx", "aa", DB_CONFIG_TARGET_SCANNER);
  // The bare key and the values of the list under the same identifier are separate entries. The
  // walk leaves the bare key out, and deleting a value leaves it in place.
  config->Add("imageformat", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ("bw,gray_8,rgb_24", Walk("imageformat", DB_CONFIG_TARGET_SCANNER));
  config->EnumDelete("imageformat", "gray_8", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ("bw,rgb_24", Walk("imageformat", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(config->Exists("imageformat", DB_CONFIG_TARGET_SCANNER));
}

// A resource without a common section leaves no keys at all. Each read then falls back to its own
// answer for "not there": false, null, -1 for a number and 0 for a bound. The message names the
// identifier and, for a list, the value asked for.
TEST_F(DbConfig, EmptyStoreRefusesEveryRead) {
  CDbConfig* config = Make("<dbconfig/>");
  EXPECT_FALSE(config->Exists("duplex", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(Logged("cfg>>> attempting to get information from an empty list...duplex"));
  EXPECT_FALSE(config->EnumExists("imageformat", "bw", DB_CONFIG_TARGET_SCANNER));
  EXPECT_TRUE(Logged("cfg>>> attempting to get information from an empty list...imageformat bw"));
  EXPECT_EQ(nullptr, config->GetString("model", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(-1, config->GetNumber("model", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(0, config->RangeGetMin("sheetheight", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(0, config->RangeGetMax("sheetheight", DB_CONFIG_TARGET_ADF));
  EXPECT_EQ(nullptr, config->EnumGetFirst("imageformat", DB_CONFIG_TARGET_SCANNER));
}

// A reader keeps an answer about the keys while the stamp stays the same,
// so every change of the key set must change it, and only those need to.
TEST_F(DbConfig, StampChangesExactlyWhenTheKeysChange) {
  CDbConfig* config = Make();
  config->Add("duplex", DB_CONFIG_TARGET_SCANNER);
  config->SetString("modelname", "one", DB_CONFIG_TARGET_ADF);
  config->EnumAdd("imageformat", "bw", DB_CONFIG_TARGET_SCANNER);
  // The cases share one store and run in this order, each on what the earlier ones left. The key
  // deleted in the third is the one added in the first, and the fourth finds it gone; moving a
  // case can turn its expected answer round.
  struct Case {
    const char* szName;
    std::function<void()> fnChange;
    bool blKeysChange;
  } cases[] = {
      {"add a new key", [&] { config->Add("inquiryflatbed", DB_CONFIG_TARGET_SCANNER); }, true},
      {"add a key that is there", [&] { config->Add("duplex", DB_CONFIG_TARGET_SCANNER); }, false},
      {"delete a key", [&] { config->Delete("inquiryflatbed", DB_CONFIG_TARGET_SCANNER); }, true},
      {"delete a key that is not there", [&] { config->Delete("inquiryflatbed", DB_CONFIG_TARGET_SCANNER); }, false},
      {"new value of a key that is there", [&] { config->SetString("modelname", "two", DB_CONFIG_TARGET_ADF); }, false},
      {"number of a key that is there", [&] { config->SetNumber("modelname", 7, DB_CONFIG_TARGET_ADF); }, false},
      {"value of a new key", [&] { config->SetString("modelname", "two", DB_CONFIG_TARGET_FLATBED); }, true},
      {"bound of a new key", [&] { config->RangeSetMax("sheetheight", 4064, DB_CONFIG_TARGET_ADF); }, true},
      {"a new list value", [&] { config->EnumAdd("imageformat", "rgb_24", DB_CONFIG_TARGET_SCANNER); }, true},
      {"a list value taken away", [&] { config->EnumDelete("imageformat", "bw", DB_CONFIG_TARGET_SCANNER); }, true},
      {"reads only",
       [&] {
         config->Exists("duplex", DB_CONFIG_TARGET_SCANNER);
         config->GetString("modelname", DB_CONFIG_TARGET_ADF);
         config->EnumGetFirst("imageformat", DB_CONFIG_TARGET_SCANNER);
       },
       false},
      {"an inquiry merged",
       [&] {
         EXPECT_TRUE(config->ProcessReportInquiryXml(
             "zibro", "<reportinquiry><enum><id>barcodetype</id><value>qrcode</value></enum></reportinquiry>",
             DB_FIRMWARE_ADF));
         // The merged key is the prefix, an underscore and the device's identifier, here
         // zibro_barcodetype.
         EXPECT_TRUE(config->EnumExists("zibro_barcodetype", "qrcode", DB_CONFIG_TARGET_ADF));
       },
       true},
  };
  for (const Case& c : cases) {
    const unsigned long long before = config->GetStamp();
    // A live store's stamp is not 0, which leaves 0 free for a reader that has kept no answer yet.
    ASSERT_NE(0u, before);
    c.fnChange();
    EXPECT_EQ(c.blKeysChange, config->GetStamp() != before) << c.szName;
  }
  // Stamps are never handed out twice in a process: a store made again,
  // even in the same place, does not answer an earlier store's stamp.
  const unsigned long long last = config->GetStamp();
  CDbConfig* again = Make();
  EXPECT_NE(last, again->GetStamp());
  // This store lives beside the other one, so the stamps cannot be counted for each store
  // separately: two stores that both started at the same number would answer for each other.
  CDbConfig other(nullptr, "<dbconfig/>");
  EXPECT_NE(again->GetStamp(), other.GetStamp());
}

TEST_F(DbConfig, TableHoldsFiveHundredTwelveKeysInOrder) {
  CDbConfig* config = Make("<dbconfig/>");
  // Added in descending order, so that every addition goes to the front.
  for (int i = 511; i >= 0; i--) config->Add(("k" + std::to_string(1000 + i)).c_str(), DB_CONFIG_TARGET_NONE);
  // The loop has filled all 512 places with k1000 to k1511; the four digits make byte order the
  // same as number order. This is key 513, and it is dropped with a message while the others stay.
  config->Add("k9999", DB_CONFIG_TARGET_NONE);
  EXPECT_TRUE(Logged("cfg>>> ran out of room...<k9999>"));
  EXPECT_FALSE(config->Exists("k9999", DB_CONFIG_TARGET_NONE));
  // Setting a value on a new key has to add it first, so a full table refuses this too, with a
  // message of its own.
  config->SetNumber("k9998", 1, DB_CONFIG_TARGET_NONE);
  EXPECT_TRUE(Logged("cfg>>> unable to add item...<k9998>"));
  for (int i = 0; i < 512; i++)
    ASSERT_TRUE(config->Exists(("k" + std::to_string(1000 + i)).c_str(), DB_CONFIG_TARGET_NONE)) << i;
  // Taking away the first entry must leave the other 511 within reach of the lookup, and the freed
  // place can be used again.
  config->Delete("k1000", DB_CONFIG_TARGET_NONE);
  for (int i = 1; i < 512; i++)
    ASSERT_TRUE(config->Exists(("k" + std::to_string(1000 + i)).c_str(), DB_CONFIG_TARGET_NONE)) << i;
  config->Add("k9999", DB_CONFIG_TARGET_NONE);
  EXPECT_TRUE(config->Exists("k9999", DB_CONFIG_TARGET_NONE));
  // A name has room for 63 characters.
  std::string longest(63, 'x');
  std::string tooLong(64, 'y');
  // Frees one place, so that what follows depends on the length of the name and not on a full
  // table.
  config->Delete("k9999", DB_CONFIG_TARGET_NONE);
  config->Add(longest.c_str(), DB_CONFIG_TARGET_NONE);
  EXPECT_TRUE(config->Exists(longest.c_str(), DB_CONFIG_TARGET_NONE));
  config->Delete(longest.c_str(), DB_CONFIG_TARGET_NONE);
  config->Add(tooLong.c_str(), DB_CONFIG_TARGET_NONE);
  EXPECT_FALSE(config->Exists(tooLong.c_str(), DB_CONFIG_TARGET_NONE));
  EXPECT_TRUE(Logged("SStrCpy failed..."));
}

// The user's language as the language setting holds it.
class DbConfigLanguage : public ConfigTest {
 protected:
  void SetUp() override {
    ConfigTest::SetUp();
    // Marks every language as shipped, so that the answers below depend on the lists in the store
    // alone.
    for (auto& row : s_oslanguagelookup) row.iState = OS_LANGSTATE_SHIPPED;
    m_locale = std::make_unique<COsLocale>();
    // The datum table comes before the language setting, and TearDown goes the other way: the
    // setting is deleted before the table is shut down. The setting is a raw pointer that this
    // fixture owns.
    ASSERT_TRUE(CDbDatum::AllocTable());
    m_language = new CDbEnum(false);
    m_language->InitEnumLong(DB_ID_LANGUAGE, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, OS_LANGUAGE_EN_USA,
                             OS_LANGUAGE_EN_USA);
    m_language->InitCDbDatum(DB_ID_LANGUAGE, DB_BIN_MACHINE, m_language);
  }
  void TearDown() override {
    delete m_language;
    CDbDatum::Shutdown();
    m_locale.reset();
    ConfigTest::TearDown();
  }
  void Speak(EOSLANGUAGE a_eLanguage) { m_language->ForceCurrentLong(a_eLanguage); }
  std::unique_ptr<COsLocale> m_locale;
  CDbEnum* m_language = nullptr;
};

// The flag picks the list, "language" when true and "zibrolanguage" when false, and the unit picks
// the target. A language that is not on the chosen list gives en_usa: the feeder lists en_usa and
// de_deu, so French falls back there, while on the flatbed without a list French is found on the
// fixed list and Danish is not.
TEST_F(DbConfigLanguage, UnitListDecidesAndTheFixedListServesUnitsWithout) {
  CDbConfig* config = Make();
  config->EnumAdd("language", "en_usa", DB_CONFIG_TARGET_ADF);
  config->EnumAdd("language", "de_deu", DB_CONFIG_TARGET_ADF);
  config->EnumAdd("zibrolanguage", "en_usa", DB_CONFIG_TARGET_FLATBED);
  struct Case {
    EOSLANGUAGE eLanguage;
    bool blDevice;
    EDBID_FIRMWARE unit;
    const char* szExpected;
  } cases[] = {
      {OS_LANGUAGE_DE_DEU, true, DB_FIRMWARE_ADF, "de_deu"},
      {OS_LANGUAGE_FR_FRA, true, DB_FIRMWARE_ADF, "en_usa"},
      {OS_LANGUAGE_DE_DEU, false, DB_FIRMWARE_FLATBED, "en_usa"},
      // No list on the flatbed for the device library: the fixed list.
      {OS_LANGUAGE_FR_FRA, true, DB_FIRMWARE_FLATBED, "fr_fra"},
      {OS_LANGUAGE_DA_DNK, true, DB_FIRMWARE_FLATBED, "en_usa"},
  };
  for (const Case& c : cases) {
    // Only the setting changes between the cases, the store does not; UseLanguage has to look at
    // the current language on each call.
    Speak(c.eLanguage);
    EXPECT_STREQ(c.szExpected, config->UseLanguage(c.blDevice, c.unit)) << c.eLanguage << " " << c.blDevice;
  }
}

TEST_F(DbConfigLanguage, InterfaceOpenTextNamesTheLanguagesOfAUnitWithoutList) {
  CDbConfig* config = Make();
  // The text is loaded as the feeder's interface open and not merged. Its languages count although
  // they stand under the unrelated identifier x. They also take the place of the fixed list:
  // French, which that list serves, gives en_usa here.
  ASSERT_TRUE(config->LoadReportInquiry("<reportinquiry><string><id>x</id><value>it_ita nl_nld</value></string>"
                                        "</reportinquiry>",
                                        0, true, false, DB_FIRMWARE_ADF));
  Speak(OS_LANGUAGE_NL_NLD);
  EXPECT_STREQ("nl_nld", config->UseLanguage(true, DB_FIRMWARE_ADF));
  Speak(OS_LANGUAGE_FR_FRA);
  EXPECT_STREQ("en_usa", config->UseLanguage(true, DB_FIRMWARE_ADF));
}

}  // namespace
