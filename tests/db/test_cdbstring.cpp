// String settings: the maximum in characters against the buffer in bytes,
// reset, copies, and the text's place in the device XML.
#include <gtest/gtest.h>

#include "tests/db/test_dbcatalogue_support.h"

namespace {

// Runs string settings from the shared catalogue through their checks, stores, resets, copies and
// XML output. Each test takes a live CDbString from the fixture's table, changes it, and then
// looks at the status, the stored texts and the marks in the shared notifier. Text() hands the
// setting over without marks, and tests clear them again before a step they want to judge alone.
// The settings are built anew for each test, so a changed access or maximum needs no undoing.
class DbString : public dbtest::CatalogueTest {
 protected:
  // The machine-bin stamp text, maximum 16 characters.
  CDbString* Text() {
    CDbString* s = String(DB_ID_STAMPTEXT, DB_BIN_MACHINE);
    ClearMarks();
    return s;
  }
  // Counts units, not bytes or characters: a unit of three bytes repeated 341 times gives 1,023
  // bytes.
  static std::string Repeat(const char* a_szUnit, int a_iCount) {
    std::string text;
    for (int i = 0; i < a_iCount; i++) text += a_szUnit;
    return text;
  }
};

TEST_F(DbString, MaximumCountsCharactersValidateAndStore) {
  CDbString* s = Text();
  std::string sixteen = Repeat("\xc3\xa9", 16);  // 16 characters, 32 bytes
  std::string seventeen = Repeat("a", 17);
  EXPECT_EQ(0, s->Validate(0, sixteen.c_str()));
  EXPECT_EQ(4, s->Validate(0, seventeen.c_str()));
  // Validate answers null with 4, like a text that is too long; SetCurrentString and
  // SetDefaultString answer null with 13.
  EXPECT_EQ(4, s->Validate(0, nullptr));
  EXPECT_EQ(0, s->SetCurrentString(sixteen.c_str()));
  EXPECT_EQ(sixteen, s->GetCurrentString());
  EXPECT_EQ(4, s->SetCurrentString(seventeen.c_str()));
  EXPECT_TRUE(Logged("a_szCurrent is too large..."));
  EXPECT_EQ(sixteen, s->GetCurrentString());
  s->SetAccess(DB_ACCESS_HIDDEN);
  // The hidden access decides here: "x" is far below the maximum and is still refused.
  EXPECT_EQ(14, s->Validate(0, "x"));
}

// A text within the maximum in characters whose bytes do not fit the buffer
// is refused instead of being silently dropped.
TEST_F(DbString, TextWhoseBytesDoNotFitIsRefused) {
  CDbString* s = Text();
  // The maximum goes up to 1024 characters, so 400 characters pass that limit and only the byte
  // size can refuse the text.
  s->InitString(DB_ID_STAMPTEXT, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 1024, "old", "", "", "");
  std::string wide = Repeat("\xe2\x82\xac", 400);  // 400 characters, 1,200 bytes
  std::string fits = Repeat("\xe2\x82\xac", 341);  // 1,023 bytes
  EXPECT_EQ(4, s->Validate(0, wide.c_str()));
  EXPECT_EQ(4, s->SetCurrentString(wide.c_str()));
  EXPECT_STREQ("old", s->GetCurrentString());
  // The state is set on the class, not on this setting, so it has to be cleared again before the
  // later steps.
  CDbDatum::SetDbState(DB_STATE_HOSTCOMMAND);
  EXPECT_EQ(4, s->ForceCurrentString(wide.c_str()));
  CDbDatum::ClearDbState(DB_STATE_HOSTCOMMAND);
  // No mark was cleared since Text(), so this covers both the plain and the forced store.
  EXPECT_FALSE(Marked(DB_NOTIFY_VALUE, s));
  EXPECT_EQ(0, s->Validate(0, fits.c_str()));
  EXPECT_EQ(0, s->SetCurrentString(fits.c_str()));
  EXPECT_EQ(fits, s->GetCurrentString());
}

TEST_F(DbString, InitStringCutsTheMaximumAndInitDatumStringRefusesEqualLength) {
  CDbString* s = Text();
  // A maximum that is too large is cut, not refused, and all four texts are still stored.
  s->InitString(DB_ID_STAMPTEXT, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 5000, "a", "b", "c", "d");
  EXPECT_EQ(1024u, s->GetSizetMaxString());
  EXPECT_TRUE(Logged("String request is too large (id=" + std::to_string(DB_ID_STAMPTEXT) + ")...5000 > 1024"));
  EXPECT_STREQ("a", s->GetCurrentString());
  EXPECT_STREQ("b", s->GetDefaultString());
  EXPECT_STREQ("c", s->GetPreviousString());
  EXPECT_STREQ("d", s->GetProfilesString());
  // The base refuses a current text as long as the maximum; the store takes it.
  char current[8] = "abcd", other[8] = "";
  CDbDatum datum;
  EXPECT_EQ(13, datum.InitDatumString(DB_ID_STAMPTEXT, DB_BIN_MACHINE, DB_ACCESS_READWRITE, 0, 4, current, other,
                                      other, other, other));
  s->SetSizetMaxString(4);
  EXPECT_EQ(0, s->SetCurrentString("wxyz"));
}

TEST_F(DbString, SetDefaultCountsBytes) {
  CDbString* s = Text();
  // The current text may hold 16 such characters, but here 18 bytes stand against a maximum of 16.
  // Eight characters make exactly 16 bytes and pass.
  EXPECT_EQ(4, s->SetDefaultString(Repeat("\xc3\xa9", 9).c_str()));  // 9 characters, 18 bytes
  EXPECT_TRUE(Logged("a_szDefault is too large..."));
  EXPECT_EQ(0, s->SetDefaultString(Repeat("\xc3\xa9", 8).c_str()));
  EXPECT_EQ(13, s->SetDefaultString(nullptr));
}

TEST_F(DbString, StoreRulesAndMarks) {
  CDbString* s = Text();
  EXPECT_EQ(0, s->SetCurrentString("one"));
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, s));
  EXPECT_TRUE(Marked(DB_NOTIFY_PROFILES, s));  // the profile text is empty
  ClearMarks();
  EXPECT_EQ(0, s->SetCurrentString("one"));  // unchanged: nothing
  EXPECT_FALSE(Marked(DB_NOTIFY_VALUE, s));
  // In this state even an unchanged text marks the value.
  CDbDatum::SetDbState(DB_STATE_GUIDISPATCHER);
  EXPECT_EQ(0, s->SetCurrentString("one"));
  CDbDatum::ClearDbState(DB_STATE_GUIDISPATCHER);
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, s));
  // The profile text becomes "one". Going to "two" and back ends on the profile text again, so no
  // profiles mark is left.
  s->UpdateProfilesString();
  s->SetCurrentString("two");
  s->SetCurrentString("one");
  EXPECT_FALSE(Marked(DB_NOTIFY_PROFILES, s));
  EXPECT_EQ(13, s->SetCurrentString(nullptr));
  // Camera bins compare texts across sides.
  CDbString* front = String(DB_ID_STAMPTEXT, DB_BIN_COLOR_FRONT);
  front->SetCurrentString("x");
  EXPECT_TRUE(Marked(DB_NOTIFY_SIDES, front));
  String(DB_ID_STAMPTEXT, DB_BIN_COLOR_REAR)->SetCurrentString("x");
  String(DB_ID_STAMPTEXT, DB_BIN_BITONAL_FRONT)->SetCurrentString("x");
  // Storing "x" over "x" would do nothing, so the text goes through "y" to make the store compare
  // again. The color rear and bitonal front bins now hold "x" too.
  front->SetCurrentString("y");
  front->SetCurrentString("x");
  EXPECT_FALSE(Marked(DB_NOTIFY_SIDES, front));
  EXPECT_FALSE(Marked(DB_NOTIFY_IMAGES, front));
}

TEST_F(DbString, ResetMarksValueOnlyAndKeepsThePrevious) {
  CDbString* s = Text();
  s->SetDefaultString("def");
  s->SetCurrentString("a");
  // Leaves "def" as the current text, equal to the default, and "a" as the previous one, so Reset
  // has nothing to change.
  s->SetCurrentString("def");
  ClearMarks();
  dbtest::CallbackLog log;
  s->RegisterCallback(DB_CALLBACK_SETSTRING, dbtest::CallbackLog::Record, &log);
  s->Reset();  // the text does not change
  EXPECT_TRUE(Marked(DB_NOTIFY_VALUE, s));
  EXPECT_FALSE(Marked(DB_NOTIFY_PROFILES, s));
  EXPECT_STREQ("a", s->GetPreviousString());
  EXPECT_EQ(0, log.iCalls);
  s->SetCurrentString("b");
  ClearMarks();
  // Unlike Reset, this puts the default back without leaving a mark of any kind.
  s->FixDefaultReset();
  EXPECT_STREQ("def", s->GetCurrentString());
  EXPECT_EQ(nullptr, Notify()->GetFirst(DB_NOTIFY_ALL));
}

TEST_F(DbString, CompareAndCopy) {
  CDbString* s = Text();
  char a[8] = "same", b[8] = "same", c[8] = "other";
  // The texts travel as addresses in a long. Two separate arrays with equal contents compare as
  // false, so true means different.
  EXPECT_FALSE(s->Compare((long)a, (long)b));
  EXPECT_TRUE(s->Compare((long)a, (long)c));
  s->SetCurrentString("first");
  s->Copy((long)c);
  EXPECT_STREQ("other", s->GetCurrentString());
  EXPECT_STREQ("first", s->GetPreviousString());
  // The previous text handed back as the new one.
  s->SetCurrentString(s->GetPreviousString());
  EXPECT_STREQ("first", s->GetCurrentString());
  EXPECT_STREQ("other", s->GetPreviousString());
}

// Texts reach the device inside CDATA; a "]]>" in a text is split so that
// the document stays well formed and the text comes back whole.
TEST_F(DbString, MakeXmlKeepsEveryTextInsideCdata) {
  // The fourth text holds an entity as well: inside CDATA "&amp;" is plain text and must come back
  // as five characters.
  const char* texts[] = {"plain", "a]]>b", "]]>", "<x>&amp;]]]]>>", ""};
  for (const char* text : texts) {
    StartXml();
    String(DB_ID_STAMPTEXT, DB_BIN_MACHINE)->MakeXml((long)text, DB_DEVICEDATA_FWADFFLATBED);
    std::string xml = FinishXml();
    ASSERT_NE(std::string::npos, xml.find("<stamptext>")) << text;
    EXPECT_EQ(0, XmlLint(xml)) << xml;
    // XmlLint has just written the document to this path, so the query below depends on that call.
    std::string path = m_dir / "device.xml";
    std::string out;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--xpath", "string(//stamptext)", path}, &out));
    // xmllint ends its output with a newline that is not part of the text.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    EXPECT_EQ(text, out) << xml;
  }
  StartXml();
  String(DB_ID_STAMPTEXT, DB_BIN_MACHINE)->MakeXml((long)"x", DB_DEVICEDATA_NONE);
  String(DB_ID_SERIALNUMBER, DB_BIN_MACHINE)->MakeXml((long)"x", DB_DEVICEDATA_FWADF);
  EXPECT_EQ(std::string::npos, FinishXml().find("stamptext"));
}

}  // namespace
