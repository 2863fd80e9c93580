// The language table, registration and the current language, and the text
// conversions (checked against Python's codecs).
#include <gtest/gtest.h>

#include <clocale>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_coslocale.h"
#include "os/os_coslog.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

// A fresh language object over the shipped table, with a debug log in a
// private folder.
class LocaleTest : public testsupport::PlatformTest {
 protected:
  // The base class gets the log settings here; the language object is made only in SetUp, once the
  // table has been put back.
  LocaleTest() : PlatformTest({"loctest", "log.txt", 1, nullptr, false, false}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    // The table is global and registration writes into iState, so a row registered by one test
    // would still be registered in the next. The states go back to shipped before the language
    // object is made.
    for (auto& row : s_oslanguagelookup) row.iState = OS_LANGSTATE_SHIPPED;
    m_locale = std::make_unique<COsLocale>();
  }
  void TearDown() override {
    // The object goes before the base class tears down its part, the reverse of the order in
    // SetUp.
    m_locale.reset();
    for (auto& row : s_oslanguagelookup) row.iState = OS_LANGSTATE_SHIPPED;
    PlatformTest::TearDown();
  }
  // Reads the state straight from the table, so a check does not depend on the lookup methods
  // under test.
  static int State(int a_iRow) { return s_oslanguagelookup[a_iRow].iState; }
  // Turns a plain row number into the enum. The tests also use it for numbers outside the table,
  // such as -1, 132 and 140.
  static EOSLANGUAGE L(int a_iRow) { return (EOSLANGUAGE)a_iRow; }

  std::unique_ptr<COsLocale> m_locale;
};

}  // namespace

TEST_F(LocaleTest, TableShape) {
  // Rows run from 0 to 131. Vietnamese at 130 is the last language, and 131 is the end row that
  // registration refuses.
  EXPECT_EQ(132, OS_LANGUAGE_ROWS);
  EXPECT_STREQ("en_usa", s_oslanguagelookup[OS_LANGUAGE_EN_USA].szLexicon);
  // Other tests use bare row numbers such as 40, 61 and 66, so a row inserted into the table
  // shifts them. These checks make such a shift show up here first.
  EXPECT_EQ(39, OS_LANGUAGE_EN_USA);
  EXPECT_EQ(59, OS_LANGUAGE_FR_FRA);
  EXPECT_EQ(65, OS_LANGUAGE_DE_DEU);
  EXPECT_EQ(130, OS_LANGUAGE_VI_VNM);
  // Every variant follows its base directly: a group is one run of rows.
  for (int row = 0; row < OS_LANGUAGE_ROWS; ++row) {
    // A base row names itself as its base, so the same lookup works for bases and variants.
    int base = s_oslanguagelookup[row].eoslanguageBase;
    // The base of a base must be itself: one step reaches the head of the group, and there are no
    // chains.
    EXPECT_EQ(base, s_oslanguagelookup[base].eoslanguageBase) << row;
    // Row 61, for example, has base 59, so rows 59, 60 and 61 must all name 59. A foreign row in
    // between would break code that walks a group as a run.
    for (int between = base; between <= row; ++between)
      EXPECT_EQ(base, s_oslanguagelookup[between].eoslanguageBase) << row;
  }
  // The value needs more than sixteen bits: 0x10010 is 0x10000 for the direction plus the code
  // 0x10. It therefore cannot be compared whole with the unsigned short that SetLanguage takes.
  EXPECT_EQ(0x10010u, s_oslanguagelookup[4].u32Twain) << "Arabic is right to left";
  EXPECT_EQ(0xFFFFu, s_oslanguagelookup[OS_LANGUAGE_AUTO].u32Twain);
  // The list ends in a semicolon, which leaves an empty last name. LocaleNameLists checks that
  // this empty name matches nothing.
  EXPECT_STREQ("dutch-belgian;", s_oslanguagelookup[38].szOsLocale);
}

TEST_F(LocaleTest, ConstructionAndDefaults) {
  // The constructor publishes the object in the global pointer and the destructor clears it again,
  // as the end of this test shows.
  EXPECT_EQ(m_locale.get(), g_poslocale);
  EXPECT_STREQ("en_usa", m_locale->GetLanguageName());
  EXPECT_EQ(2, m_locale->GetMeasurement());
  // A null name asks for the current language instead of looking one up.
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr));
  // Destroyed early to see the global pointer cleared. The reset in TearDown then finds an empty
  // pointer and does nothing.
  m_locale.reset();
  EXPECT_EQ(nullptr, g_poslocale);
}

TEST_F(LocaleTest, SetLanguageBeforeAnyRegistration) {
  // While no language has been registered the rows are still in the shipped state, and SetLanguage
  // takes them as they are.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(OS_LANGUAGE_DE_DEU));
  EXPECT_STREQ("de_deu", m_locale->GetLanguageName());
  // Setting the current language again succeeds and only leaves a line in the log.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(OS_LANGUAGE_DE_DEU));
  EXPECT_TRUE(Logged("SetLanguage already 65"));
  // The system language under the C locale matches no row: English.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(OS_LANGUAGE_UNDEFINED));
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr));
  // German is set again first, so that the change to English made by the automatic choice can be
  // seen.
  m_locale->SetLanguage(OS_LANGUAGE_DE_DEU);
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(OS_LANGUAGE_AUTO));
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr));
  EXPECT_TRUE(Logged("GetCurrentLanguage: already set to 39"));
  // Both ends of the range are tried: the end row and -1. Unlike an unsupported language, which
  // falls back to English, these numbers are refused.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_locale->SetLanguage(OS_LANGUAGE_LAST));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, m_locale->SetLanguage(L(-1)));
  EXPECT_TRUE(Logged("SetLanguage bad arg..."));
  // The refused calls left the current language as it was.
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr));
}

TEST_F(LocaleTest, RegisteringFrenchWithItsVariants) {
  // The first registration changes the whole table: French becomes supported, its variants
  // included, and the languages outside the group go from shipped to not supported.
  ASSERT_EQ(OS_STS_SUCCESS, COsLocale::RegisterLanguage(OS_LANGUAGE_FR_FRA, 3, true));
  EXPECT_EQ(OS_LANGSTATE_SUPPORTED, State(59));
  for (int row = 60; row <= 64; ++row) EXPECT_EQ(OS_LANGSTATE_INCLUDED, State(row)) << row;
  // The automatic row stays usable whatever is registered. The loop below leaves out row 1 for
  // that reason.
  EXPECT_EQ(OS_LANGSTATE_INCLUDED, State(OS_LANGUAGE_AUTO));
  for (int row = 0; row < OS_LANGUAGE_LAST; ++row)
    if (row != 1 && (row < 59 || row > 64)) {
      EXPECT_EQ(OS_LANGSTATE_NOTSUPPORTED, State(row)) << row;
    }
  // The end row is no language, so the change of states stops before it.
  EXPECT_EQ(OS_LANGSTATE_SHIPPED, State(OS_LANGUAGE_LAST));

  // Row 61 is only included, not supported, yet that is enough to make it current.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(L(61)));
  EXPECT_EQ(L(61), m_locale->GetLanguageId(nullptr));
  // German is its own base and is not registered, so there is no nearer language to fall back to.
  // The call still succeeds and English becomes current, although English itself is not registered
  // here.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(OS_LANGUAGE_DE_DEU));
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr));
  EXPECT_TRUE(Logged("SetLanguage: not supported, so use English"));

  std::vector<int> walk;
  // The walk starts with the undefined language and passes each result back in. It ends when
  // undefined comes back, which works as the loop condition because that value is zero.
  for (EOSLANGUAGE l = COsLocale::GetRegisteredLanguage(OS_LANGUAGE_UNDEFINED); l;
       l = COsLocale::GetRegisteredLanguage(l))
    walk.push_back(l);
  EXPECT_EQ((std::vector<int>{1, 59, 60, 61, 62, 63, 64}), walk);
  // The end row cannot be used to continue a walk: the answer is undefined, and the log names the
  // bad number.
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::GetRegisteredLanguage(L(131)));
  EXPECT_TRUE(Logged("GetRegisteredLanguage bad arg (131)..."));

  // A variant answers with the lexicon of its group, so row 61 gives the same text as row 59.
  EXPECT_STREQ("fr_fra", m_locale->GetLanguageLexicon(L(61)));
  EXPECT_STREQ("fr_fra", m_locale->GetLanguageLexicon(OS_LANGUAGE_FR_FRA));
  // An unregistered language gets the English lexicon. The log line then names 39, the row of
  // English, because English is not registered either.
  EXPECT_STREQ("en_usa", m_locale->GetLanguageLexicon(OS_LANGUAGE_DE_DEU));
  EXPECT_TRUE(Logged("GetLanguageLexicon: language not supported 39"));

  // A variant in state 3 falls back to its registered base.
  ASSERT_EQ(OS_STS_SUCCESS, COsLocale::RegisterLanguage(OS_LANGUAGE_DE_DEU, 1, false));
  // With 1 and false only the base is registered. Row 66 directly follows German at 65 and belongs
  // to its group, but stays not supported.
  EXPECT_EQ(OS_LANGSTATE_NOTSUPPORTED, State(66));
  EXPECT_TRUE(Logged("RegisterLanguage: caller doesn't want sublangs"));
  // The request for row 66 ends at row 65 and not at English, because the base of the group is
  // tried first.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage(L(66)));
  EXPECT_EQ(OS_LANGUAGE_DE_DEU, m_locale->GetLanguageId(nullptr));
  // 132 is the first number past the table, so it must be refused before it is used as an index.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsLocale::RegisterLanguage(L(132), 3, false));
  EXPECT_TRUE(Logged("RegisterLanguage bad arg (132)..."));
  // The table's end row is refused like any number past the languages.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsLocale::RegisterLanguage(L(131), 3, false));
  EXPECT_TRUE(Logged("RegisterLanguage bad arg (131)..."));
}

TEST_F(LocaleTest, RegisteringByName) {
  // Names are compared without regard to case: the table holds es_esp.
  EXPECT_EQ(OS_STS_SUCCESS, COsLocale::RegisterLanguage("ES_ESP", 3, true));
  EXPECT_EQ(OS_LANGSTATE_SUPPORTED, State(102));
  EXPECT_EQ(OS_LANGSTATE_INCLUDED, State(114)) << "twain_es_esp comes with its base without bit 4";
  // Bit 4 looks the language up by documentation name and skips variants
  // without one.
  EXPECT_EQ(OS_STS_SUCCESS, COsLocale::RegisterLanguage("English", 7, true));
  // 7 is the 3 used above with bit 4 added, so "English" is taken as a documentation name and
  // leads to row 39.
  EXPECT_EQ(OS_LANGSTATE_SUPPORTED, State(39));
  EXPECT_EQ(OS_LANGSTATE_INCLUDED, State(53));
  EXPECT_EQ(OS_LANGSTATE_NOTSUPPORTED, State(54));
  EXPECT_TRUE(Logged("RegisterLanguage: sublang 54's documentation name is blank"));
  // An unknown name is a bad argument here, while SetLanguage with an unknown name returns a plain
  // failure.
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, COsLocale::RegisterLanguage("xx_none", 3, false));
  EXPECT_TRUE(Logged("RegisterLanguage not found (xx_none)..."));
  // A variant registers alone.
  EXPECT_EQ(OS_STS_SUCCESS, COsLocale::RegisterLanguage("it_che", 3, false));
  // Row 77 is it_che. Row 76 directly before it stays not supported: registering a variant does
  // not pull in its neighbours.
  EXPECT_EQ(OS_LANGSTATE_SUPPORTED, State(77));
  EXPECT_EQ(OS_LANGSTATE_NOTSUPPORTED, State(76));
  EXPECT_TRUE(Logged("RegisterLanguage: at sublangs, so we are done"));
}

TEST_F(LocaleTest, CandidatesForLookingUpTexts) {
  COsLocale::RegisterLanguage(OS_LANGUAGE_EN_USA, 3, true);
  m_locale->SetLanguage(OS_LANGUAGE_EN_AUS);
  // With a variant current, the candidates are the variant itself, then its base, then the other
  // rows of the group in table order without repeating the current one.
  EXPECT_STREQ("en_aus", m_locale->FindLanguageName(0, OS_LANGFIND_ENGLISH));
  EXPECT_STREQ("en_usa", m_locale->FindLanguageName(1, OS_LANGFIND_ENGLISH));
  EXPECT_STREQ("en_blz", m_locale->FindLanguageName(2, OS_LANGFIND_ENGLISH));
  std::vector<std::string> all;
  // The end of the list is a null name, so the callers need no count.
  for (int n = 0; const char* name = m_locale->FindLanguageName(n, OS_LANGFIND_ENGLISH); ++n) all.push_back(name);
  // en_usa, the current one, then the other fifteen rows of the group; no
  // extra English at the end of the English group.
  ASSERT_EQ(17u, all.size());
  EXPECT_EQ("en_zwe", all.back());
  // The documentation names follow the same numbering: candidate 1 is the base, whose
  // documentation name is English.
  EXPECT_STREQ("English", m_locale->FindLanguageDocumentation(1, OS_LANGFIND_ENGLISH));
  // The base mode stops after the current language and its base, so numbers 0 and 1 answer and 2
  // is null.
  EXPECT_EQ(nullptr, m_locale->FindLanguageName(2, OS_LANGFIND_BASE));
  EXPECT_STREQ("en_usa", m_locale->FindLanguageName(1, OS_LANGFIND_BASE));

  COsLocale::RegisterLanguage(OS_LANGUAGE_FR_FRA, 3, true);
  m_locale->SetLanguage(OS_LANGUAGE_FR_CAN);
  // The vector still holds the English names from above.
  all.clear();
  for (int n = 0; const char* name = m_locale->FindLanguageName(n, OS_LANGFIND_ENGLISH); ++n) all.push_back(name);
  // Six French names take numbers 0 to 5 and English follows as number 6, the last resort outside
  // its own group.
  EXPECT_EQ((std::vector<std::string>{"fr_can", "fr_fra", "fr_bel", "fr_lux", "fr_mco", "fr_che", "en_usa"}), all);
  // The variants mode has the same six names but no English at the end, so number 6 is null.
  EXPECT_EQ(nullptr, m_locale->FindLanguageName(6, OS_LANGFIND_VARIANTS));

  // A base language counts its variants from 1.
  m_locale->SetLanguage(OS_LANGUAGE_FR_FRA);
  EXPECT_STREQ("fr_bel", m_locale->FindLanguageName(1, OS_LANGFIND_VARIANTS));
  // A current base fills one place instead of two: French at 0 and its five variants at 1 to 5.
  // English is therefore again number 6.
  EXPECT_STREQ("en_usa", m_locale->FindLanguageName(6, OS_LANGFIND_ENGLISH));
}

TEST_F(LocaleTest, RegisteredLanguageWithItsNeutral) {
  COsLocale::RegisterLanguage(OS_LANGUAGE_FR_FRA, 3, true);
  const char* lexicon = "";
  EXPECT_EQ(OS_LANGUAGE_FR_FRA, COsLocale::CheckLanguageAndNeutral(OS_LANGUAGE_FR_FRA, false, &lexicon));
  EXPECT_STREQ("fr_fra", lexicon);
  // Cleared so that the fr_fra left by the call above cannot pass for the result of a later one.
  lexicon = "";
  // French Canadian is included, but without the neutral step only a supported row counts, so the
  // answer is undefined.
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::CheckLanguageAndNeutral(OS_LANGUAGE_FR_CAN, false, &lexicon));
  // With the neutral step the search goes on to the base: FR_CAN leads to row 59, and the lexicon
  // is that of the base.
  EXPECT_EQ(OS_LANGUAGE_FR_FRA, COsLocale::CheckLanguageAndNeutral("FR_CAN", true, &lexicon));
  EXPECT_STREQ("fr_fra", lexicon);
  EXPECT_TRUE(Logged("CheckLanguageAndNeutral: neutral is supported (59)"));
  // The lexicon may be left out by passing a null pointer; the search still runs to its normal
  // end.
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::CheckLanguageAndNeutral(OS_LANGUAGE_DE_DEU, true, nullptr));
  EXPECT_TRUE(Logged("CheckLanguageAndNeutral: at neutral and it is not supported"));
  const char* null = nullptr;
  // A pointer to a null string is refused even though French is registered. The caller must start
  // the string with some text or pass no pointer at all.
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::CheckLanguageAndNeutral(OS_LANGUAGE_FR_FRA, true, &null));
  EXPECT_TRUE(Logged("CheckLanguageAndNeutral bad arg (59)..."));
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::CheckLanguageAndNeutral("nowhere", true, nullptr));
  EXPECT_TRUE(Logged("CheckLanguageAndNeutral not found (nowhere)..."));

  EXPECT_EQ(OS_LANGUAGE_FR_FRA, COsLocale::CheckLanguage(OS_LANGUAGE_FR_FRA, false));
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::CheckLanguage(OS_LANGUAGE_DE_AUT, true));
  // A number past the table gives undefined and a line in the log, the same answer as for a
  // language that is not supported.
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, COsLocale::CheckLanguage(L(140), true));
  EXPECT_TRUE(Logged("SetLanguage overflow..."));
}

TEST_F(LocaleTest, LanguagesByTwainCodeAndLexicon) {
  m_locale->SetLanguage(OS_LANGUAGE_DE_DEU);
  // The cast makes plain that 2 is a TWAIN code and not row 2. The code leads to en_usa, which is
  // row 39.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage((unsigned short)2));
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr));
  m_locale->SetLanguage(OS_LANGUAGE_DE_DEU);
  // 0xFFFF is the code of the automatic row, so the system language is looked up, and under the C
  // locale that ends at English.
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage((unsigned short)0xFFFF));
  EXPECT_EQ(OS_LANGUAGE_EN_USA, m_locale->GetLanguageId(nullptr)) << "the system language";
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage((unsigned short)0x402A));
  EXPECT_EQ(L(32), m_locale->GetLanguageId(nullptr));
  // A code that no row has fails and changes nothing else, unlike an unregistered row number,
  // which falls back to English.
  EXPECT_EQ(OS_STS_FAIL, m_locale->SetLanguage((unsigned short)999));
  EXPECT_TRUE(Logged("SetLanguageFromTwain could not find TWAIN language 999"));

  EXPECT_EQ(OS_STS_SUCCESS, m_locale->SetLanguage("HE_ISR"));
  EXPECT_STREQ("he_isr", m_locale->GetLanguageName());
  EXPECT_EQ(OS_STS_FAIL, m_locale->SetLanguage("klingon"));
  EXPECT_TRUE(Logged("SetLanguage could not find language klingon"));

  EXPECT_EQ(L(40), m_locale->GetLanguageId("EN_AUS"));
  EXPECT_EQ(OS_LANGUAGE_UNDEFINED, m_locale->GetLanguageId("xx_yyy"));
  EXPECT_TRUE(Logged("GetLanguageId: not found (xx_yyy)..."));

  // The failed request for klingon above left Hebrew current, and a null name asks about the
  // current language.
  EXPECT_TRUE(m_locale->GetLanguageRtl(nullptr)) << "Hebrew is current";
  EXPECT_TRUE(m_locale->GetLanguageRtl("ur_ind"));
  EXPECT_FALSE(m_locale->GetLanguageRtl("en_usa"));
  // An unknown name counts as left to right; the answer does not tell it apart from a real
  // language such as en_usa.
  EXPECT_FALSE(m_locale->GetLanguageRtl("none"));
  // Starts at a value the call does not give, so the 0 checked below must have been written by the
  // successful call.
  int id = -5;
  EXPECT_EQ(OS_STS_FAIL, m_locale->GetLanguageWindowsLangId(nullptr, &id));
  EXPECT_EQ(OS_STS_SUCCESS, m_locale->GetLanguageWindowsLangId("fr_fra", &id));
  EXPECT_EQ(0, id);
  EXPECT_EQ(OS_STS_FAIL, m_locale->GetLanguageWindowsLangId("none", &id));
}

TEST_F(LocaleTest, InformationText) {
  const char* english = m_locale->GetLangInfo();
  EXPECT_STREQ(
      "\t\t<languageinfo>\n\t\t\t<language>en_usa</language>\n\t\t\t<languagefolder><![CDATA[English]]>"
      "</languagefolder>\n\t\t\t<languageiso>en-US</languageiso>\n\t\t\t<languagertl>false</languagertl>\n"
      "\t\t</languageinfo>\n",
      english);
  m_locale->SetLanguage(L(71));
  const char* hebrew = m_locale->GetLangInfo();
  // The second call overwrote the first text. A caller that needs the text after another call must
  // copy it.
  EXPECT_EQ(english, hebrew) << "one static buffer";
  EXPECT_NE(nullptr, strstr(hebrew, "<language>he_isr</language>"));
  EXPECT_NE(nullptr, strstr(hebrew, "<languagertl>true</languagertl>"));
  // The text is well-formed XML for a real reader.
  std::string path = m_dir / "info.xml";
  // The added element gives the text one root to stand in, whatever blanks surround it.
  testsupport::WriteFileText(path, std::string("<r>") + hebrew + "</r>");
  std::string out;
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &out));
}

TEST_F(LocaleTest, LocaleNameLists) {
  // A name matches when the locale starts with it, ignoring case: english matches English_United
  // States.1252.
  EXPECT_TRUE(COsLocale::SearchSemiColonString("english", "English_United States.1252"));
  EXPECT_TRUE(COsLocale::SearchSemiColonString("dutch-belgian;", "Dutch-Belgian"));
  EXPECT_FALSE(COsLocale::SearchSemiColonString("dutch-belgian;", "C")) << "the empty name matches nothing";
  EXPECT_TRUE(COsLocale::SearchSemiColonString("aa;fr_FR", "fr_FR.UTF-8"));
  // The match goes one way only. The listed name must be the beginning of the locale, and english
  // is longer than en.
  EXPECT_FALSE(COsLocale::SearchSemiColonString("english", "en"));
  EXPECT_FALSE(COsLocale::SearchSemiColonString(nullptr, "en"));
}

TEST_F(LocaleTest, Utf8LengthsAndBoundedCopies) {
  const wchar_t text[] = {L'A', 0xE9, 0x20AC, 0};
  // The lengths are 1 byte for A, 2 for U+00E9 and 3 for U+20AC, so 6 in all without the
  // terminator. The maximum count stands for reading up to the zero.
  EXPECT_EQ(6, COsLocale::GetUtf8LengthFromUnicode(text, (unsigned long)-1));
  // The limit counts characters and not bytes: the first two take 1 + 2 = 3 bytes.
  EXPECT_EQ(3, COsLocale::GetUtf8LengthFromUnicode(text, 2));
  EXPECT_EQ(0, COsLocale::GetUtf8LengthFromUnicode(L"", (unsigned long)-1));
  char out[16];
  // The result is the number of characters, 3, and not the 6 bytes written. Size 7 is the exact
  // fit with the terminator.
  EXPECT_EQ(3, COsLocale::CopyUtf8FromUnicode(out, 7, text, (unsigned long)-1));
  EXPECT_STREQ("A\xC3\xA9\xE2\x82\xAC", out);
  // The filler shows how far the next call writes.
  memset(out, '#', sizeof out);
  // After 3 bytes, 3 more would fill the buffer of 6 and leave no place for the terminator. The
  // copy stops there and returns 0, yet the characters already written stay, closed with a zero.
  EXPECT_EQ(0, COsLocale::CopyUtf8FromUnicode(out, 6, text, (unsigned long)-1));
  EXPECT_STREQ("A\xC3\xA9", out);
  EXPECT_EQ('#', out[6]) << "nothing past the size";
  EXPECT_TRUE(Logged("Buffer overflow..."));

  wchar_t wide[4];
  EXPECT_EQ(0, COsLocale::CopyUnicodeFromUtf8(wide, 3, "\xE2\x82\xAC")) << "k + 3 < size";
  // The rule counts the bytes of the sequence even though one wide character comes out: 0 + 3 is
  // less than 4, so this size is accepted.
  EXPECT_EQ(1, COsLocale::CopyUnicodeFromUtf8(wide, 4, "\xE2\x82\xAC"));
  EXPECT_EQ(0x20AC, (int)wide[0]);
  EXPECT_EQ(0, (int)wide[1]);

  const unsigned short two[] = {0x41, 0x20AC, 0};
  // The 16-bit version counts the terminator too: two characters give 3. The wide version above
  // gives only the characters.
  EXPECT_EQ(3, COsLocale::CopyUtf8FromUnicode2(out, sizeof out, two, (unsigned long)-1));
  EXPECT_STREQ("A\xE2\x82\xAC", out);
  const unsigned short surrogate[] = {0x41, 0xD800, 0xDC00, 0};
  // Surrogate pairs are not joined into one character. The copy stops at the first half, and the
  // result is then the 1 character before it.
  EXPECT_EQ(1, COsLocale::CopyUtf8FromUnicode2(out, sizeof out, surrogate, (unsigned long)-1));
  EXPECT_STREQ("A", out);
  const wchar_t badWide[] = {L'x', 0xDC00, 0};
  EXPECT_EQ(1, COsLocale::CopyUtf8FromUnicode(out, sizeof out, badWide, (unsigned long)-1));
  EXPECT_EQ(1, COsLocale::GetUtf8LengthFromUnicode(badWide, (unsigned long)-1));
  EXPECT_TRUE(Logged("Illegal character..."));
}

namespace {

// Cuts the text into pieces of fixed width: with width 8, 00000041000020ac gives 0x41 and 0x20AC.
// A shorter rest at the end is dropped.
std::vector<unsigned long> ParseHexList(const std::string& a_text, int a_iWidth) {
  std::vector<unsigned long> values;
  for (size_t i = 0; i + a_iWidth <= a_text.size(); i += a_iWidth)
    values.push_back(std::stoul(a_text.substr(i, a_iWidth), nullptr, 16));
  return values;
}

std::string Unhex(const std::string& a_hex) {
  std::string bytes;
  for (size_t i = 0; i + 2 <= a_hex.size(); i += 2) bytes.push_back((char)std::stoi(a_hex.substr(i, 2), nullptr, 16));
  return bytes;
}

std::string Hex(const std::string& a_bytes) {
  static const char kDigits[] = "0123456789abcdef";
  std::string hex;
  // The bytes are taken as unsigned, because a negative char shifted right would give an index
  // before the digits.
  for (unsigned char c : a_bytes) {
    hex.push_back(kDigits[c >> 4]);
    hex.push_back(kDigits[c & 15]);
  }
  return hex;
}

// A corpus of valid text from Python: each line holds the UTF-8 bytes and the
// code points, in hexadecimal, and 1 when every character is in the first
// plane.
const char kCorpusScript[] = R"(
import random
random.seed(1125)
edges = [0x41, 0x7f, 0x80, 0x7ff, 0x800, 0xe9, 0x20ac, 0xd7ff, 0xe000, 0xfffd, 0xffff,
         0x10000, 0x1f600, 0x10ffff, 0x3c, 0x26]
ranges = [(0x20, 0x7e), (0x80, 0x7ff), (0x800, 0xd7ff), (0xe000, 0xffff), (0x10000, 0x10ffff)]
texts = [[c] for c in edges]
for n in range(300):
    k = random.randint(1, 40)
    chars = []
    for _ in range(k):
        lo, hi = random.choice(ranges)
        chars.append(random.randint(lo, hi))
    if n % 2:
        chars = [c for c in chars if c <= 0xffff] or [0x41]
    texts.append(chars)
for chars in texts:
    s = ''.join(chr(c) for c in chars)
    print(s.encode('utf-8').hex(), ''.join('%08x' % c for c in chars), int(all(c <= 0xffff for c in chars)))
)";

}  // namespace

TEST_F(LocaleTest, ConversionsAgreeWithPythonCodecs) {
  std::string out;
  // The seed in the script is fixed, so a failing line comes back in the next run with the same
  // Python.
  ASSERT_EQ(0, testsupport::RunProgram({"/usr/bin/python3", "-c", kCorpusScript}, &out));
  std::istringstream lines(out);
  std::string utf8Hex, pointsHex;
  int firstPlane;
  int checked = 0;
  while (lines >> utf8Hex >> pointsHex >> firstPlane) {
    const std::string utf8 = Unhex(utf8Hex);
    const std::vector<unsigned long> points = ParseHexList(pointsHex, 8);
    // One spare place would not do: the size rule counts the bytes of the sequence, so a lone
    // three-byte character already needs a size of 4.
    std::vector<wchar_t> wide(points.size() + 4);
    ASSERT_EQ((int)points.size(), COsLocale::CopyUnicodeFromUtf8(wide.data(), wide.size(), utf8.c_str())) << utf8Hex;
    for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], (unsigned long)wide[i]) << utf8Hex;
    EXPECT_EQ((int)utf8.size(), COsLocale::GetUtf8LengthFromUnicode(wide.data(), (unsigned long)-1));
    // The way back gets the exact byte length plus the terminator, so a copy that asked for more
    // room would fail here.
    std::vector<char> back(utf8.size() + 1);
    EXPECT_EQ((int)points.size(),
              COsLocale::CopyUtf8FromUnicode(back.data(), back.size(), wide.data(), (unsigned long)-1));
    EXPECT_EQ(utf8Hex, Hex(back.data()));

    // The filler makes sure that the closing zero checked below was written by the conversion.
    std::vector<unsigned short> units(points.size() + 4, 0xAAAA);
    int converted = COsLocale::CopyUnicode2FromUtf8(units.data(), points.size() + 4, utf8.c_str());
    // Texts with characters beyond the first plane are left out here; InvalidUtf8IsRefused checks
    // where the 16-bit copy stops for them.
    if (firstPlane) {
      ASSERT_EQ((int)points.size(), converted) << utf8Hex;
      for (size_t i = 0; i < points.size(); ++i) EXPECT_EQ(points[i], units[i]) << utf8Hex;
      EXPECT_EQ(0, units[points.size()]);
      std::vector<char> again(utf8.size() + 2);
      EXPECT_EQ((int)points.size() + 1,
                COsLocale::CopyUtf8FromUnicode2(again.data(), again.size(), units.data(), (unsigned long)-1));
      EXPECT_EQ(utf8Hex, Hex(again.data()));
    }
    ++checked;
  }
  // The script prints 16 single edge characters and 300 random texts, 316 lines. The count catches
  // a loop that ended early or never ran.
  EXPECT_GT(checked, 300);
}

namespace {

// Python's strict decoder says where the first bad sequence starts; -1 for
// valid text.
const char kErrorScript[] = R"(
import sys
for h in sys.argv[1:]:
    b = bytes.fromhex(h)
    try:
        b.decode('utf-8')
        print(-1, len(b.decode('utf-8')))
    except UnicodeDecodeError as e:
        print(e.start, len(b[:e.start].decode('utf-8')))
)";

}  // namespace

TEST_F(LocaleTest, InvalidUtf8IsRefused) {
  const std::vector<std::string> samples = {
      "a\xC0\xBC" "b",          // overlong '<'
      "\xC1\xBF",               // overlong two-byte form
      "\xE0\x80\xBC",           // overlong three-byte '<'
      "\xE0\x9F\xBF",           // overlong three-byte form
      "\xF0\x80\x80\xBC",       // overlong four-byte '<'
      "ok\xED\xA0\x80",         // high surrogate
      "\xED\xBF\xBF",           // low surrogate
      "x\xF4\x90\x80\x80",      // beyond U+10FFFF
      "\xF5\x80\x80\x80",       // lead byte never used
      "\xF8\x88\x80\x80\x80",   // five-byte form
      "\xFC\x84\x80\x80\x80\x80",  // six-byte form
      "ab\x80",                 // continuation byte where a character begins
      "\xC3",                   // cut short by the end
      "\xE2\x82",               // cut short by the end
      "z\xF0\x9F\x98",          // cut short by the end
      "\xC3(",                  // second byte not a continuation
      "\xE2\x28\xA1",           // second byte not a continuation
      "\xE2\x82\x28",           // third byte not a continuation
      "\xED\x9F\xBF",           // U+D7FF, valid
      "\xEF\xBF\xBF",           // U+FFFF, valid
      "\xF4\x8F\xBF\xBF",       // U+10FFFF, valid
  };
  std::vector<std::string> args = {"/usr/bin/python3", "-c", kErrorScript};
  // The samples go to one run of Python as hexadecimal arguments, and the answers come back in the
  // same order, which the loop below relies on.
  for (const auto& s : samples) args.push_back(Hex(s));
  std::string out;
  ASSERT_EQ(0, testsupport::RunProgram(args, &out));
  std::istringstream lines(out);
  for (const auto& s : samples) {
    int start = 0, prefixChars = 0;
    ASSERT_TRUE(lines >> start >> prefixChars);
    wchar_t wide[16];
    int result = COsLocale::CopyUnicodeFromUtf8(wide, 16, s.c_str());
    if (start < 0) {
      // For valid text the result is the number of characters, while for bad text it is the number
      // of bytes before the bad sequence.
      EXPECT_EQ(prefixChars, result) << Hex(s);
      continue;
    }
    // The conversion stops at the bad sequence: the result is the bytes
    // consumed before it and only the characters before it are written.
    EXPECT_EQ(start, result) << Hex(s);
    // The text before the bad sequence is closed with a zero. In these samples it is plain ASCII,
    // so its bytes and characters are equal in number: 2 for the one starting with ok.
    EXPECT_EQ((size_t)prefixChars, wcslen(wide)) << Hex(s);
    for (int i = 0; i < prefixChars; ++i) EXPECT_NE(L'<', wide[i]) << Hex(s);
    unsigned short units[16];
    EXPECT_EQ(start, COsLocale::CopyUnicode2FromUtf8(units, 16, s.c_str())) << Hex(s);
  }
  EXPECT_TRUE(Logged("Illegal character..."));

  // No sequence can smuggle markup through: whatever the input, no '<' comes
  // out that was not a plain '<' byte.
  wchar_t wide[8];
  EXPECT_EQ(1, COsLocale::CopyUnicodeFromUtf8(wide, 8, "a\xC0\xBC"));
  EXPECT_STREQ(L"a", wide);
  // Characters beyond the first plane do not fit 16-bit units.
  unsigned short units[8];
  // The copy stops before the four-byte character and closes the text after the a, just as it does
  // for a bad sequence.
  EXPECT_EQ(1, COsLocale::CopyUnicode2FromUtf8(units, 8, "a\xF0\x9F\x98\x80"));
  EXPECT_EQ('a', units[0]);
  EXPECT_EQ(0, units[1]);
}

TEST_F(LocaleTest, LocaleAndPlainCopies) {
  char out[8];
  // Empty input gives 0 here, while CopyMultibyteFromString below gives 1. Other results count the
  // terminator: abc gives 4.
  EXPECT_EQ(0, COsLocale::CopyStringFromUtf8(out, sizeof out, ""));
  EXPECT_STREQ("", out);
  EXPECT_EQ(4, COsLocale::CopyStringFromUtf8(out, sizeof out, "abc"));
  EXPECT_EQ(4, COsLocale::CopyUtf8FromString(out, sizeof out, "xyz"));
  EXPECT_EQ(1, COsLocale::CopyMultibyteFromString(out, sizeof out, ""));
  // Nine characters and the terminator do not fit in 8, so nothing is copied; the empty text left
  // by the call before is still there.
  EXPECT_EQ(0, COsLocale::CopyStringFromMultibyte(out, sizeof out, "too long!"));
  EXPECT_STREQ("", out) << "refused: unchanged";

  wchar_t wide[8];
  EXPECT_EQ(0, COsLocale::CopyUnicodeFromString(wide, 8, ""));
  EXPECT_EQ(4, COsLocale::CopyUnicodeFromMultibyte(wide, 8, "abc"));
  EXPECT_STREQ(L"abc", wide);
  // This copy shortens the text instead of refusing it: 7 characters and the terminator make 8.
  EXPECT_EQ(8, COsLocale::CopyUnicodeFromMultibyte(wide, 8, "abcdefghij")) << "at most size - 1";
  EXPECT_STREQ(L"abcdefg", wide);
  EXPECT_EQ(4, COsLocale::CopyMultibyteFromUnicode(out, sizeof out, L"abc"));
  EXPECT_STREQ("abc", out);
  EXPECT_EQ(0, COsLocale::CopyStringFromUnicode(out, sizeof out, L""));

  // Copied into a string at once, because a later setlocale may overwrite the text the pointer
  // leads to.
  std::string old = setlocale(LC_ALL, nullptr);
  if (!setlocale(LC_ALL, "C.UTF-8")) GTEST_SKIP() << "no C.UTF-8 locale on this machine";
  // Five bytes become two characters, and the terminator makes 3.
  EXPECT_EQ(3, COsLocale::CopyUnicodeFromMultibyte(wide, 8, "\xC3\xA9\xE2\x82\xAC"));
  EXPECT_EQ(0xE9, (int)wide[0]);
  // The bytes are an overlong form, which the C library refuses as well. The copy returns 0 and
  // leaves the log line checked at the end.
  EXPECT_EQ(0, COsLocale::CopyUnicodeFromMultibyte(wide, 8, "\xC0\xBC"));
  const wchar_t euro[] = {0x20AC, 0};
  EXPECT_EQ(4, COsLocale::CopyMultibyteFromUnicode(out, sizeof out, euro));
  // The locale belongs to the whole process, so it is put back for the tests that follow.
  setlocale(LC_ALL, old.c_str());
  EXPECT_TRUE(Logged("mbstowcs failed <"));
}
