// Printing rules on the scenario runner's database: the indexing format
// following the print string, the print strings' length limit, the
// template's layout conversion and the counter's width.
#include <gtest/gtest.h>

#include <string>

#include "db/id/db_id_printerdateformat.h"
#include "db/id/db_id_printerwritesequencestring.h"
#include "tests/db/test_dbrules_support.h"
#include "tests/support/support.h"

namespace {

using namespace dbrules;

// Checks how the print string, the counter, the dates and the imprinter switches affect one
// another. A test calls Printing, or Switches in the derived fixture, before it touches a setting,
// because the lookups find what those calls put into the database. CopyCurrentLong and
// CopyCurrentString then arrange the start state with no FixCurrentAll call after them, while
// SetText and Set bring the follow-on rules into play. Results are read back from the settings
// and, for refusals, from the log. The date and time format rows go through the scenario runner
// instead.
class PrintingRules : public dbscenario::Runner {
 protected:
  // A model with an imprinter; the image address supported when asked.
  void Printing(bool a_blImageAddress, int a_iPrinterOn) {
    Build({"simduplex", ""});
    // A failed ASSERT in a helper leaves only the helper: the calling test would go on without the
    // settings given below.
    ASSERT_TRUE(m_database->ConfigExists("printer", DB_CONFIG_TARGET_SCANNER));
    const Given given[] = {
        {DB_ID_INDEXINGFORMAT, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5}, 1, nullptr},
        {DB_ID_PRINTERDATEDELIMITER, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5}, 1, nullptr},
        {DB_ID_PRINTERDATEFORMAT, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, nullptr},
        {DB_ID_PRINTERENABLED, {kM}, DB_ACCESS_READWRITE, {1, 2}, a_iPrinterOn, nullptr},
        {DB_ID_PRINTERINDEX, {kM}, DB_ACCESS_READWRITE, {0, 999999999, 1}, 0, nullptr},
        {DB_ID_PRINTERINDEXDIGITS, {kM}, DB_ACCESS_READWRITE, {1, 9, 1}, 8, nullptr},
        {DB_ID_PRINTERINDEXFORMAT, {kM}, DB_ACCESS_READWRITE, {1, 2, 3}, 2, nullptr},
        {DB_ID_PRINTERWRITESEQUENCEMESSAGE1, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr},
        {DB_ID_PRINTERWRITESEQUENCESTRING, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr},
    };
    for (const Given& g : given) Give(g);
    if (a_blImageAddress) Give({DB_ID_IMAGEADDRESS, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr});
    // The limit follows the layout: four segments of 40 characters make 160 with the image
    // address, one segment makes 40. It is set after the Give calls because the datum has to exist
    // first.
    Datum(DB_ID_PRINTERWRITESEQUENCESTRING)->SetSizetMaxString(a_blImageAddress ? 160 : 40);
    Datum(DB_ID_PRINTERWRITESEQUENCEMESSAGE1)->SetSizetMaxString(40);
  }
  static CDbDatum* Datum(EDBID a_edbid) { return CDbDatum::DbDatumFind(0, a_edbid, kM); }
  // The cast is unchecked, so the id must belong to a string setting such as the two print
  // sequence ones, the date or the time.
  static CDbString* Text(EDBID a_edbid) { return static_cast<CDbString*>(Datum(a_edbid)); }
  // Stores the text and then runs FixCurrentAll for that setting under one lock, so the settings
  // that depend on it have already followed when the call returns.
  void SetText(EDBID a_edbid, const std::string& a_text) {
    DbLock lock(m_database.get());
    Datum(a_edbid)->SetCurrentString(a_text.c_str());
    m_database->FixCurrentAll(Datum(a_edbid));
  }
  // Reads the whole log again on every call. A test that cares about one step must remember the
  // size beforehand and search from there.
  std::string Log() { return testsupport::ReadFileText(m_logPath); }
};

TEST_F(PrintingRules, PrintStringNamingALevelFieldMovesTheIndexingFormatAndACounterIsRefused) {
  Printing(false, 2);
  // Each case starts at indexing format 1 and names the format expected afterwards and whether the
  // refusal is logged. "GHA" moves 1 to 5, while "EA" stays at 1 with the message. The last
  // literal is written in two pieces because a hex escape takes every hex digit that follows, so
  // an F directly behind \xA9 would become part of the escape.
  const struct {
    const char* szTemplate;
    int iFormat;
    bool blMessage;
  } kCases[] = {
      {"GHA", 5, false},  // two letters beyond F, then a level field
      {"EA", 1, true},    // the document counter comes first
      {"abc", 1, false},  // lower case names nothing here
      {"\xC3\xA9" "F", 1, true},
  };
  const char message[] =
      "'E' and 'F' are not allowed in Print string for Indexing Format 'None'. Change Indexing Format first, then "
      "the Print string...";
  for (const auto& c : kCases) {
    // The first case leaves the format at 5, so it has to go back to 1 or the later cases would
    // not start from 'None'.
    Datum(DB_ID_INDEXINGFORMAT)->CopyCurrentLong(1);
    // The message of an earlier case stays in the log. Searching from this offset keeps the one
    // logged for "EA" from counting against "abc", which expects none.
    size_t before = Log().size();
    SetText(DB_ID_PRINTERWRITESEQUENCESTRING, c.szTemplate);
    EXPECT_EQ(Datum(DB_ID_INDEXINGFORMAT)->GetCurrentLongNoCallback(), c.iFormat) << c.szTemplate;
    EXPECT_EQ(Log().find(message, before) != std::string::npos, c.blMessage) << c.szTemplate;
    // The refusal concerns the indexing format alone: the print string keeps the new text even in
    // the cases that log the message.
    EXPECT_STREQ(Text(DB_ID_PRINTERWRITESEQUENCESTRING)->GetCurrentString(), c.szTemplate);
  }
}

TEST_F(PrintingRules, AMessageAndTheCounterMustFitFortyCharactersOfASegment) {
  Printing(true, 2);
  std::string message(35, 'm');
  // Three characters and 157 Z fill the 160 exactly. With both the 1 and the S in one segment, the
  // 35 characters of the message and the eight digits of the counter come to at least 43, which is
  // over 40.
  Text(DB_ID_PRINTERWRITESEQUENCESTRING)->CopyCurrentString(("1 S" + std::string(157, 'Z')).c_str());
  EXPECT_EQ(Text(DB_ID_PRINTERWRITESEQUENCEMESSAGE1)->Validate(0, message.c_str()), DB_STS_BADVALUE);
  EXPECT_NE(Log().find("Print string exceeds maximum allowed 40."), std::string::npos);
  // Without the S the segment no longer holds both fields, so the same 35 characters are accepted.
  // The length is still 160, which leaves the missing field as the difference.
  Text(DB_ID_PRINTERWRITESEQUENCESTRING)->CopyCurrentString(("1" + std::string(159, 'Z')).c_str());
  EXPECT_EQ(Text(DB_ID_PRINTERWRITESEQUENCEMESSAGE1)->Validate(0, message.c_str()), OS_STS_SUCCESS);
  // Longer than the message itself may be: refused by its own length.
  EXPECT_EQ(Text(DB_ID_PRINTERWRITESEQUENCEMESSAGE1)->Validate(0, std::string(41, 'm').c_str()), DB_STS_BADVALUE);
  EXPECT_NE(Log().find("Length would exceed maximum allowed 40 characters by message."), std::string::npos);
}

TEST_F(PrintingRules, AOneSegmentTemplateMovesToTheLastOfFourSegments) {
  Printing(true, 2);
  std::string text = "1 S YZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ";
  // The expected result relies on the text filling exactly one segment: three segments of 40 Z go
  // in front of it, 120 + 40 = 160, the full limit set by Printing(true, 2).
  ASSERT_EQ(text.size(), 40u);
  SetText(DB_ID_PRINTERWRITESEQUENCESTRING, text);
  EXPECT_EQ(std::string(Text(DB_ID_PRINTERWRITESEQUENCESTRING)->GetCurrentString()), std::string(120, 'Z') + text);
}

// The template's length counts characters: a conversion cuts it at a
// character boundary, never inside a multi-byte character.
TEST(PrintTemplate, LayoutConversionCutsWholeCharacters) {
  const std::string e = "\xC3\xA9";
  // The single-byte "a" shifts the two-byte characters to odd offsets, so byte 40 is the second
  // byte of the one starting at byte 39. A cut counted in bytes would split it. The text has 1 +
  // 39 + 10 = 50 characters but 89 bytes, and the last ten characters are what remains.
  std::string four = "a";
  for (int i = 0; i < 39; i++) four += e;
  four += std::string(10, 'Z');
  EXPECT_EQ(std::string(10, 'Z'), ConvertPrintTemplate(four, 40, 4));
  // Ten characters in 20 bytes: keeping the last ten bytes would return only five of them. The
  // same text also serves as a single segment below, where 30 Z in front bring it to 40
  // characters, a padding that depends on counting characters too.
  std::string last;
  for (int i = 0; i < 10; i++) last += e;
  EXPECT_EQ(last, ConvertPrintTemplate(std::string(40, 'Z') + last, 40, 4));
  // One segment of multi-byte characters moves to the last of four.
  EXPECT_EQ(std::string(30, 'Z') + last, ConvertPrintTemplate(last, 40, 4));
}

TEST_F(PrintingRules, TheCounterMustFitItsWidthOnlyWhilePrinting) {
  Printing(false, 2);
  // The counter's own range reaches 999999999, so 12345 is refused for its five digits against a
  // width of four and not for being out of range.
  CDbRange* counter = static_cast<CDbRange*>(Datum(DB_ID_PRINTERINDEX));
  Datum(DB_ID_PRINTERINDEXDIGITS)->CopyCurrentLong(4);
  EXPECT_EQ(counter->Validate(0, 12345), DB_STS_BADVALUE);
  EXPECT_NE(Log().find("Length of printer index exceed the maximum number of digits"), std::string::npos);
  EXPECT_EQ(counter->Validate(0, 1234), OS_STS_SUCCESS);
  // With the imprinter off the width is not enforced: the number refused above now passes although
  // the width is still four.
  Datum(DB_ID_PRINTERENABLED)->CopyCurrentLong(1);
  EXPECT_EQ(counter->Validate(0, 12345), OS_STS_SUCCESS);
}

TEST_F(PrintingRules, LoweringTheWidthSetsAWideCounterBackToZero) {
  Printing(false, 2);
  // The start state must be consistent: five digits fit a width of six. Neither copy is followed
  // by FixCurrentAll, so the reset can come only from the change to four below.
  Datum(DB_ID_PRINTERINDEXDIGITS)->CopyCurrentLong(6);
  Datum(DB_ID_PRINTERINDEX)->CopyCurrentLong(12345);
  {
    DbLock lock(m_database.get());
    Datum(DB_ID_PRINTERINDEXDIGITS)->SetCurrentLong(4);
    m_database->FixCurrentAll(Datum(DB_ID_PRINTERINDEXDIGITS));
  }
  // A counter that no longer fits is reset as a whole. It is not cut down to its last four digits,
  // 2345.
  EXPECT_EQ(Datum(DB_ID_PRINTERINDEX)->GetCurrentLongNoCallback(), 0);
}

// A specific date and time of the print string: their grammars, as the
// value road runs them for a host set; a profile being applied is not
// checked.
TEST_F(PrintingRules, SpecificDateAndTimeGoThroughTheirGrammars) {
  Printing(false, 2);
  Give({DB_ID_PRINTERDATE, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr});
  Give({DB_ID_PRINTERTIME, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr});
  // The limits match the full forms, ten characters for "2024/02/29" and five for "23:59", so the
  // malformed entries of the same length fail on their form and not on their size.
  Datum(DB_ID_PRINTERDATE)->SetSizetMaxString(10);
  Datum(DB_ID_PRINTERTIME)->SetSizetMaxString(5);
  // Result 0 means stored and 4 refused. The leap day covers the century rule: 2000 divides by 400
  // and passes, 1900 divides by 100 only and fails. An empty text is accepted for both settings.
  const struct {
    EDBID edbid;
    const char* szText;
    int iResult;
  } kCases[] = {
      {DB_ID_PRINTERDATE, "2024/02/29", 0}, {DB_ID_PRINTERDATE, "2023/02/29", 4}, {DB_ID_PRINTERDATE, "1900/02/29", 4},
      {DB_ID_PRINTERDATE, "2000/02/29", 0}, {DB_ID_PRINTERDATE, "2024/13/01", 4}, {DB_ID_PRINTERDATE, "2024/00/10", 4},
      {DB_ID_PRINTERDATE, "2024/04/31", 4}, {DB_ID_PRINTERDATE, "2024-02-29", 4}, {DB_ID_PRINTERDATE, "2024022900", 4},
      {DB_ID_PRINTERDATE, "", 0},           {DB_ID_PRINTERTIME, "23:59", 0},      {DB_ID_PRINTERTIME, "24:00", 4},
      {DB_ID_PRINTERTIME, "12:60", 4},      {DB_ID_PRINTERTIME, "12345", 4},      {DB_ID_PRINTERTIME, "1:234", 4},
      {DB_ID_PRINTERTIME, "", 0},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.szText);
    // Copied before the set because a refused text must leave the old one in place: after
    // "2024/02/29" is stored, "2023/02/29" returns 4 and the setting still reads "2024/02/29".
    const std::string before = Text(c.edbid)->GetCurrentStringNoCallback();
    EXPECT_EQ(c.iResult, m_database->SetCurrentString(Datum(c.edbid), c.szText));
    EXPECT_STREQ(c.iResult == 0 ? c.szText : before.c_str(), Text(c.edbid)->GetCurrentStringNoCallback());
  }
  m_database->SetDbState(DB_STATE_PROFILELOAD);
  // Both texts break the grammar but stay within the length limits, so success here shows that the
  // grammar check is what the profile state suspends.
  EXPECT_EQ(OS_STS_SUCCESS, Text(DB_ID_PRINTERDATE)->Validate(0, "never"));
  EXPECT_EQ(OS_STS_SUCCESS, Text(DB_ID_PRINTERTIME)->Validate(0, "99:99"));
  m_database->ClearDbState(DB_STATE_PROFILELOAD);
}

// The date and time formats the model offers, or, for dates, the legacy
// formats with a four-digit year or none.
const Scenario kFormatScenarios[] = {
    {"without the model's date formats only those with a four-digit year or none stay",
     {"simduplex", ""},
     {G(DB_ID_PRINTERDATEFORMAT, {kM}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2),
      G(DB_ID_PRINTERTIMEFORMAT, {kM}, {1, 2, 3}, 1)},
     {},
     true,
     0,
     {},
     {{0, DB_ID_PRINTERDATEFORMAT, kM, dbscenario::kDefaultList, {1, 3, 5, 7, 8}},
      List(DB_ID_PRINTERDATEFORMAT, kM, {1, 3, 5, 7, 8}), Access(DB_ID_PRINTERTIMEFORMAT, kM, 0)},
     {},
     {}},
    {"the model's lists give the date and time formats it names, in value order",
     {"simduplex",
      "<enum><id>printerdateformat</id><value>yyddd</value><value>ddmmyyyy</value></enum>"
      "<enum><id>printertimeformat</id><value>hhmmss24</value></enum>"},
     {G(DB_ID_PRINTERDATEFORMAT, {kM}, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 3),
      G(DB_ID_PRINTERTIMEFORMAT, {kM}, {1, 2, 3}, 2)},
     {},
     true,
     0,
     {},
     {{0, DB_ID_PRINTERDATEFORMAT, kM, dbscenario::kDefaultList, {3, 9}}, List(DB_ID_PRINTERDATEFORMAT, kM, {3, 9}),
      {0, DB_ID_PRINTERTIMEFORMAT, kM, dbscenario::kDefaultList, {2}},
      // Offered, and disabled while the imprinter is off.
      Access(DB_ID_PRINTERTIMEFORMAT, kM, DB_ACCESS_DISABLED)},
     {},
     {}},
};

// Needs its own fixture because the rows come in as parameters. The second row also checks the
// sorting: the model names yyddd before ddmmyyyy, yet the list is {3, 9}, with ddmmyyyy as 3, one
// of the values that the first row keeps for their year.
class PrinterFormats : public dbscenario::Runner, public ::testing::WithParamInterface<Scenario> {};

TEST_P(PrinterFormats, Row) { Run(GetParam()); }

// Rows are named by their index, so inserting one in the middle renumbers the tests after it.
INSTANTIATE_TEST_SUITE_P(Rows, PrinterFormats, ::testing::ValuesIn(kFormatScenarios));

TEST_F(PrintingRules, LegacyDateListOfNothingIsRefused) {
  Printing(false, 2);
  // A null list is reported by result 1 and a log line instead of being dereferenced.
  EXPECT_EQ(1, BuildLegacyList(nullptr));
  EXPECT_NE(Log().find("a_pPrinterDateFormats is NULL"), std::string::npos);
}

// Printing switched with the indexing format, and the switches' accesses.
class PrintingSwitches : public PrintingRules {
 protected:
  // The imprinter model of the fixture (off), its paper source and test,
  // the print-on-image switches and input document when the model prints on
  // the image.
  void Switches(const char* a_szInquiry, int a_iPrinterOn) {
    Build({"simduplex", a_szInquiry});
    // The date format starts disabled, in keeping with an imprinter that is off, so finding it
    // read-write later proves that a rule enabled it.
    const Given given[] = {
        {DB_ID_INDEXINGFORMAT, {kM}, DB_ACCESS_READWRITE, {1, 2, 3, 4, 5}, 1, nullptr},
        {DB_ID_PRINTERENABLED, {kM}, DB_ACCESS_READWRITE, {1, 2}, a_iPrinterOn, nullptr},
        {DB_ID_PRINTERTEST, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
        {DB_ID_PAPERSOURCE, {kM}, DB_ACCESS_READWRITE, {1, 2, 3}, 1, nullptr},
        {DB_ID_INPUTDOCUMENT, {kM}, DB_ACCESS_READWRITE, {1, 2, 3}, 1, nullptr},
        {DB_ID_PRINTONIMAGEFRONT, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
        {DB_ID_PRINTONIMAGEREAR, {kM}, DB_ACCESS_READWRITE, {1, 2}, 1, nullptr},
        {DB_ID_PRINTERDATEFORMAT, {kM}, DB_ACCESS_DISABLED, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 1, nullptr},
        {DB_ID_PRINTERPOSITION, {kM}, DB_ACCESS_READWRITE, {0, 1000, 1}, 0, nullptr},
        {DB_ID_PRINTERWRITESEQUENCESTRING, {kM}, DB_ACCESS_READWRITE, {}, 0, nullptr},
    };
    for (const Given& g : given) Give(g);
    Datum(DB_ID_PRINTERWRITESEQUENCESTRING)->SetSizetMaxString(40);
  }
  // Takes the runner's route for a change, so dependent settings follow, unlike a bare
  // CopyCurrentLong. The tests expect 0 for success.
  int Set(EDBID a_edbid, int a_iValue) { return Apply({0, a_edbid, kM, a_iValue, false}); }
  // This and Access below hide the scenario helpers of the same names inside the fixture: here
  // they read the present state instead of describing an expected one.
  static int Value(EDBID a_edbid) { return Datum(a_edbid)->GetCurrentLongNoCallback(); }
  static int Access(EDBID a_edbid) { return (int)Datum(a_edbid)->GetAccess(); }
};

TEST_F(PrintingSwitches, AnIndexingFormatTurnsTheImprinterOnAndAnIndexingOnlyStringTurnsItOff) {
  Switches("", 1);
  EXPECT_EQ(Set(DB_ID_INDEXINGFORMAT, 3), 0);
  EXPECT_EQ(Value(DB_ID_PRINTERENABLED), 2);
  EXPECT_EQ(Access(DB_ID_PRINTERDATEFORMAT), DB_ACCESS_READWRITE);
  // Going back to format 1 switches the imprinter off when the string holds nothing but E, F, Z
  // and blanks. The A in the last case is something to print, so the imprinter stays at 2 and the
  // date format stays read-write.
  const struct {
    const char* szSegment;
    int iPrinter;
    int iAccess;
  } kCases[] = {
      {"E FZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", 1, DB_ACCESS_DISABLED},
      {"EZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", 1, DB_ACCESS_DISABLED},
      {"ZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", 1, DB_ACCESS_DISABLED},
      {"E FAZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZZ", 2, DB_ACCESS_READWRITE},
  };
  for (const auto& c : kCases) {
    // The first three cases end with format 1, the imprinter off and the date format disabled, so
    // all of these are put back before the next string is tried.
    Datum(DB_ID_INDEXINGFORMAT)->CopyCurrentLong(3);
    Datum(DB_ID_PRINTERENABLED)->CopyCurrentLong(2);
    Datum(DB_ID_PRINTERDATEFORMAT)->SetAccess(DB_ACCESS_READWRITE);
    Text(DB_ID_PRINTERWRITESEQUENCESTRING)->CopyCurrentString(c.szSegment);
    EXPECT_EQ(Set(DB_ID_INDEXINGFORMAT, 1), 0) << c.szSegment;
    EXPECT_EQ(Value(DB_ID_PRINTERENABLED), c.iPrinter) << c.szSegment;
    EXPECT_EQ(Access(DB_ID_PRINTERDATEFORMAT), c.iAccess) << c.szSegment;
  }
}

TEST_F(PrintingSwitches, WhileAProfileIsAppliedTheIndexingFormatSwitchesNothing) {
  Switches("", 1);
  m_database->SetDbState(DB_STATE_PROFILELOAD);
  // The format itself is accepted; what the profile state holds back is the imprinter's move from
  // 1 to 2.
  EXPECT_EQ(Set(DB_ID_INDEXINGFORMAT, 2), 0);
  m_database->ClearDbState(DB_STATE_PROFILELOAD);
  EXPECT_EQ(Value(DB_ID_INDEXINGFORMAT), 2);
  EXPECT_EQ(Value(DB_ID_PRINTERENABLED), 1);
}

TEST_F(PrintingSwitches, PrintOnImageTurnsOnTheFrontOnlyAndFollowsTheScannedSides) {
  Switches("<supported><id>printonimage</id></supported>", 1);
  ASSERT_TRUE(m_database->ConfigExists("printonimage", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ(Set(DB_ID_INDEXINGFORMAT, 2), 0);
  // The imprinter's pass comes first and turns it on; the front then sees
  // printing on and stays as it was.
  EXPECT_EQ(Value(DB_ID_PRINTERENABLED), 2);
  EXPECT_EQ(Value(DB_ID_PRINTONIMAGEREAR), 1);
  // The imprinter's value is still 2 from the step above, but with an undefined access it no
  // longer counts as printing. The format goes back to 1 so that the next set is again a change
  // away from no indexing.
  Datum(DB_ID_PRINTERENABLED)->SetAccess(DB_ACCESS_UNDEFINED);
  Datum(DB_ID_INDEXINGFORMAT)->CopyCurrentLong(1);
  EXPECT_EQ(Set(DB_ID_INDEXINGFORMAT, 4), 0);
  EXPECT_EQ(Value(DB_ID_PRINTONIMAGEFRONT), 2);
  EXPECT_EQ(Value(DB_ID_PRINTONIMAGEREAR), 1);
  // Input document 3 takes the front switch out of use and leaves the rear alone; going back to 1
  // restores the front.
  EXPECT_EQ(Set(DB_ID_INPUTDOCUMENT, 3), 0);
  EXPECT_EQ(Access(DB_ID_PRINTONIMAGEFRONT), DB_ACCESS_READWRITEDISABLED);
  EXPECT_EQ(Access(DB_ID_PRINTONIMAGEREAR), DB_ACCESS_READWRITE);
  EXPECT_EQ(Set(DB_ID_INPUTDOCUMENT, 1), 0);
  EXPECT_EQ(Access(DB_ID_PRINTONIMAGEFRONT), DB_ACCESS_READWRITE);
  EXPECT_EQ(Access(DB_ID_PRINTONIMAGEREAR), DB_ACCESS_READWRITE);
}

// On the flatbed the imprinter and its test are disabled; the position
// stays read-write only while the test is on.
TEST_F(PrintingSwitches, OnTheFlatbedTheImprinterIsDisabledAndSoIsItsPosition) {
  Switches("", 2);
  // Switches gave these settings read-write access, so each disabled access found below results
  // from this change of paper source.
  EXPECT_EQ(Set(DB_ID_PAPERSOURCE, 3), 0);
  EXPECT_EQ(Access(DB_ID_PRINTERENABLED), DB_ACCESS_DISABLED);
  EXPECT_EQ(Access(DB_ID_PRINTERTEST), DB_ACCESS_DISABLED);
  EXPECT_EQ(Access(DB_ID_PRINTERPOSITION), DB_ACCESS_DISABLED);
}

TEST_F(PrintingSwitches, OnTheFlatbedThePositionStaysWhileThePrinterTestIsOn) {
  Switches("", 2);
  // The test must be on before the paper source changes, because the position's access is decided
  // during that change.
  Datum(DB_ID_PRINTERTEST)->CopyCurrentLong(2);
  EXPECT_EQ(Set(DB_ID_PAPERSOURCE, 3), 0);
  EXPECT_EQ(Access(DB_ID_PRINTERENABLED), DB_ACCESS_DISABLED);
  EXPECT_EQ(Access(DB_ID_PRINTERPOSITION), DB_ACCESS_READWRITE);
}

}  // namespace
