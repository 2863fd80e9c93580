// Imprinter strings: the printer strings and previews of the template's
// codes, the length check, the template rewritten for a new indexing
// format and the access of the printer settings.
#include <gtest/gtest.h>

#include <string>

#include "tests/db/test_dbsettings_support.h"

namespace {

class Printer : public dbsettest::SettingsTest {
 protected:
  void SetUp() override {
    SettingsTest::SetUp();
    Db()->ConfigAdd("printer", DB_CONFIG_TARGET_SCANNER);
    String(DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE, "ZZZZZZ", 6);
  }
  // The four printer strings of a template; counter 1020 of 6 digits.
  int Construct(const char* a_szTemplate, long a_lIndexFormat = 2, const char* a_szMessage1 = "Hello",
                long a_lDelimiter = 2) {
    std::string copy = a_szTemplate;
    return Db()->ConstructPrinterStrings(m_out, &copy[0], a_lDelimiter, 1, 1020, 6, a_lIndexFormat, 2, 7, 3,
                                         a_szMessage1, "two", nullptr, nullptr, nullptr, nullptr, "AAA", nullptr,
                                         nullptr, nullptr);
  }
  std::string Preview(char a_cCode) {
    char text[512] = "unchanged";
    EXPECT_EQ(OS_STS_SUCCESS, Db()->ConvertPrinterSequenceToSimulation(a_cCode, text)) << a_cCode;
    return text;
  }
  char m_out[4][512];
};

TEST_F(Printer, CodesGiveTheirTexts) {
  struct Row {
    const char* szTemplate;
    long lIndexFormat;
    const char* szExpected;
  } rows[] = {
      {"1 Y T", 2, "Hello MM/DD/YYYY HH:mm:ss"},
      {"1 y t", 2, "Hello MM/DD/YYYY HH:mm:ss"},
      {"S", 2, "001020"},
      {"S", 3, "__1_2_"},
      {"S", 1, "<<1<2<"},
      {"E#F", 2, "        7        3"},
      {"2ZA", 2, "twoAAA"},
      {"B3", 2, ""},
  };
  Datum(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE)->SetSizetMaxString(64);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szTemplate);
    ASSERT_EQ(OS_STS_SUCCESS, Construct(row.szTemplate, row.lIndexFormat));
    EXPECT_STREQ(row.szExpected, m_out[0]);
    EXPECT_STREQ("", m_out[1]);
  }
}

TEST_F(Printer, InvalidTemplatesAndFormatsAreRefused) {
  EXPECT_EQ(DB_STS_BADVALUE, Construct("1G"));
  EXPECT_TRUE(Logged("Invalid template defined G"));
  EXPECT_STREQ("Hello", m_out[0]);
  EXPECT_EQ(DB_STS_BADVALUE, Construct("S", 4));
  EXPECT_TRUE(Logged("Invalid printer index format 4"));
  EXPECT_EQ(DB_STS_BADVALUE, Construct("1", 2, "Hello", 6));
  EXPECT_TRUE(Logged("Invalid printer delimiter 6"));
}

// The index format marks every zero on paper, only the leading ones in the
// preview.
TEST_F(Printer, PreviewMarksOnlyLeadingZeros) {
  Range(DB_ID_PRINTERINDEX, DB_BIN_MACHINE, 1020, 0, 999999);
  Range(DB_ID_PRINTERINDEXDIGITS, DB_BIN_MACHINE, 6, 1, 9);
  Enum(DB_ID_PRINTERINDEXFORMAT, DB_BIN_MACHINE, 3, {1, 2, 3});
  Enum(DB_ID_PRINTERDATEFORMAT, DB_BIN_MACHINE, 5, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  Enum(DB_ID_PRINTERDATEDELIMITER, DB_BIN_MACHINE, 3, {1, 2, 3, 4, 5});
  String(DB_ID_PRINTERWRITESEQUENCEMESSAGE3, DB_BIN_MACHINE, "third");
  EXPECT_EQ("__1020", Preview('S'));
  ASSERT_EQ(OS_STS_SUCCESS, Construct("S", 3));
  EXPECT_STREQ("__1_2_", m_out[0]);
  EXPECT_EQ("YYYY-MM-DD", Preview('y'));
  EXPECT_EQ("HH:MM", Preview('T'));
  EXPECT_EQ("third", Preview('3'));
  EXPECT_EQ("", Preview('Z'));
  char text[512];
  EXPECT_EQ(OS_STS_FAIL, Db()->ConvertPrinterSequenceToSimulation('E', text));
  EXPECT_TRUE(Logged("Indexing Document not defined..."));
  EXPECT_EQ(OS_STS_FAIL, Db()->ConvertPrinterSequenceToSimulation('S', nullptr));
  EXPECT_EQ(DB_STS_BADVALUE, Db()->ConvertPrinterSequenceToSimulation('G', text));
  Db()->ConfigDelete("printer", DB_CONFIG_TARGET_SCANNER);
  EXPECT_EQ(OS_STS_FAIL, Db()->ConvertPrinterSequenceToSimulation('S', text));
  EXPECT_TRUE(Logged("Printer is not supported"));
}

// A template of 80 to 249 characters prints four strings of a quarter of
// it each; shorter or longer ones allow the whole length to one string.
TEST_F(Printer, LengthOfEachStringFollowsTheTemplateMaximum) {
  String(DB_ID_IMAGEADDRESS, DB_BIN_MACHINE, "A", 30);
  for (unsigned long maximum : {160ul, 40ul, 250ul}) {
    SCOPED_TRACE(maximum);
    Datum(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE)->SetSizetMaxString(maximum);
    const size_t allowed = maximum == 160 ? 40 : maximum;
    std::string fits(allowed, 'x');
    std::string over(allowed + 1, 'x');
    EXPECT_EQ(OS_STS_SUCCESS, Construct("1", 2, fits.c_str()));
    EXPECT_EQ(DB_STS_BADVALUE, Construct("1", 2, over.c_str()));
  }
  EXPECT_TRUE(Logged("Print string exceeds maximum allowed 40."));
  // With image addressing each quarter of the template fills its own string.
  Datum(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE)->SetSizetMaxString(8);
  ASSERT_EQ(OS_STS_SUCCESS, Construct("1Z2ZAZ1Z"));
  EXPECT_STREQ("Hello", m_out[0]);
  EXPECT_STREQ("two", m_out[1]);
  EXPECT_STREQ("AAA", m_out[2]);
  EXPECT_STREQ("Hello", m_out[3]);
}

// A print text holds 512 bytes: a message or counter that does not fit is
// refused with 2 and logged, never printed cut short.
TEST_F(Printer, TextsPastThePrintBufferAreRefusedNotCut) {
  Datum(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE)->SetSizetMaxString(1000);
  const std::string fits(511, 'm');
  EXPECT_EQ(OS_STS_SUCCESS, Construct("1", 2, fits.c_str()));
  EXPECT_EQ(fits, m_out[0]);
  const std::string over(512, 'm');
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, Construct("1", 2, over.c_str()));
  EXPECT_TRUE(Logged("Print string does not fit 512 bytes..."));
  // Two pieces that fit alone but not together.
  const std::string half(300, 'h');
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, Construct("11", 2, half.c_str()));
  std::string copy = "S";
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, Db()->ConstructPrinterStrings(m_out, &copy[0], 2, 1, 1020, 600, 2, 2, 7, 3, "",
                                                                    "", nullptr, nullptr, nullptr, nullptr, nullptr,
                                                                    nullptr, nullptr, nullptr));
}

TEST_F(Printer, TemplateFollowsTheIndexingFormat) {
  struct Row {
    const char* szBefore;
    int iFormat;
    const char* szAfter;
  } rows[] = {
      {"E FZZZ", 1, "ZZZZZZ"}, {"ZZZZZZ", 2, "EZZZZZ"}, {"EZZZZZ", 3, "E FZZZ"}, {"EZZZZZ", 5, "ZZZZZZ"},
      {"1E2FZZ", 1, "12ZZZZ"}, {"1E2FZZ", 2, "1E2ZZZ"}, {"1F2ZZZ", 4, "1E2ZZZ"}, {"123456", 2, "EZZZZZ"},
      {"12ZZZZ", 2, "12EZZZ"}, {"E FZZZ", 3, "E FZZZ"}, {"1E2345", 3, "E FZZZ"}, {"12ZZZZ", 3, "12E FZ"},
      {"1234ZZ", 3, "E FZZZ"}, {"ZZZZZZ", 3, "E FZZZ"}, {"ZZZZZZ", 1, "ZZZZZZ"}, {"E FZZZ", 9, "E FZZZ"},
  };
  CDbDatum* sequence = Datum(0, DB_ID_PRINTERWRITESEQUENCESTRING, DB_BIN_MACHINE);
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.szBefore) + " " + std::to_string(row.iFormat));
    sequence->CopyCurrentString(row.szBefore);
    EXPECT_EQ(OS_STS_SUCCESS, Db()->UpdatePrintString(sequence, row.iFormat));
    EXPECT_STREQ(row.szAfter, sequence->GetCurrentStringNoCallback());
  }
  // With image addressing only the last quarter is rewritten.
  String(DB_ID_IMAGEADDRESS, DB_BIN_MACHINE, "A", 30);
  sequence->SetSizetMaxString(12);
  sequence->CopyCurrentString("AZZZZZZZZZZZ");
  Db()->UpdatePrintString(sequence, 3);
  EXPECT_STREQ("AZZZZZZZZE F", sequence->GetCurrentStringNoCallback());
}

TEST_F(Printer, AccessOfPrinterSettings) {
  CDbDatum* index = Range(DB_ID_PRINTERINDEX, DB_BIN_MACHINE, 1, 0, 100);
  Enum(DB_ID_PRINTERENABLED, DB_BIN_MACHINE, 2, {1, 2});
  Enum(DB_ID_PAPERSOURCE, DB_BIN_MACHINE, 2, {2, 3});
  Db()->FixAccessPrinterDatum(index, DB_ID_UNDEFINED, 0);
  EXPECT_EQ(DB_ACCESS_READWRITE, index->GetAccess());
  Enum(DB_ID_PRINTERTEST, DB_BIN_MACHINE, 2, {1, 2});
  Db()->FixAccessPrinterDatum(index, DB_ID_UNDEFINED, 0);
  EXPECT_EQ(DB_ACCESS_READWRITEDISABLED, index->GetAccess());
  Datum(0, DB_ID_PAPERSOURCE, DB_BIN_MACHINE)->CopyCurrentLong(3);
  Db()->FixAccessPrinterDatum(index, DB_ID_UNDEFINED, 0);
  EXPECT_EQ(DB_ACCESS_DISABLED, index->GetAccess());
  // A new indexing format: one that prints an index enables the setting,
  // one that does not disables it while the template prints no other index.
  Db()->FixAccessPrinterDatum(index, DB_ID_INDEXINGFORMAT, 3);
  EXPECT_EQ(DB_ACCESS_READWRITE, index->GetAccess());
  Db()->FixAccessPrinterDatum(index, DB_ID_INDEXINGFORMAT, 1);
  EXPECT_EQ(DB_ACCESS_DISABLED, index->GetAccess());
  EXPECT_EQ(0ul, Db()->StringGetMaxLength(DB_ID_PRINTERINDEX));
  EXPECT_TRUE(Logged("a_edbid not a string..."));
  Db()->ConfigDelete("printer", DB_CONFIG_TARGET_SCANNER);
  Db()->FixAccessPrinterDatum(index, DB_ID_UNDEFINED, 0);
  EXPECT_EQ(DB_ACCESS_UNDEFINED, index->GetAccess());
}

}  // namespace
