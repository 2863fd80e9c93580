// The XML texts the driver writes for the device side: which characters a
// document may hold, their replacement in device texts, and the check of a
// finished document, which must agree with a real XML reader.
#include <gtest/gtest.h>

#include <string>

#include "db/db_dbxmltext.h"
#include "tests/support/support.h"

namespace {

TEST(DbXmlText, CharactersADocumentMayHold) {
  struct Case {
    const char* szText;
    bool blClean;
    const char* szCleaned;
  } cases[] = {
      {"plain", true, "plain"},
      {"tab\tline\ncr\r", true, "tab\tline\ncr\r"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", true, "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      {"a\x01z", false, "a?z"},
      {"\x1B[0m\x7F", false, "?[0m\x7F"},
      {"cut \xC3", false, "cut ?"},
      {"bad \xC3(", false, "bad ?("},
      {"overlong \xC0\xAF", false, "overlong ??"},
      {"surrogate \xED\xA0\x80", false, "surrogate ???"},
      {"nonchar \xEF\xBF\xBE", false, "nonchar ???"},
      {"beyond \xF4\x90\x80\x80", false, "beyond ????"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.szText)));
    EXPECT_EQ(c.blClean, DbXmlTextIsClean(c.szText));
    std::string text = c.szText;
    DbXmlTextClean(&text[0]);
    EXPECT_EQ(c.szCleaned, text);
    EXPECT_TRUE(DbXmlTextIsClean(text.c_str()));
  }
  EXPECT_TRUE(DbXmlTextIsClean(nullptr));
}

// The check of a finished document says what xmllint says.
TEST(DbXmlText, DocumentCheckAgreesWithXmllint) {
  testsupport::TempDir dir;
  const std::string path = dir / "document.xml";
  const char* documents[] = {
      "<a>ok</a>",
      "<task bytes='00000000000000000042' id='1' reply='0'>\n\t<setconfig>\n\t\t<x>1</x>\n\t</setconfig>\n</task>\n",
      "<?xml version='1.0'?>\n<a><b/><c d=\"1\"/></a>",
      "<a>&amp;&lt;&#65;&#x41;</a>",
      "<a><![CDATA[<b>&]]></a>",
      "<a><!-- note --></a>",
      "<a>\x01</a>",
      "<a><![CDATA[\x1B]]></a>",
      "<a>x & y</a>",
      "<a>&nbsp;</a>",
      "<a><b></a></b>",
      "<a></a><b></b>",
      "<a>\xC3(</a>",
      "<a b='<'></a>",
      "text<a/>",
      "<a>]]></a>",
      "<a>\xEF\xBF\xBE</a>",
      "<a>",
      "",
  };
  for (const char* document : documents) {
    SCOPED_TRACE(testing::PrintToString(std::string(document)));
    testsupport::WriteFileText(path, document);
    std::string output;
    const bool xmllint = testsupport::RunProgram({"xmllint", "--noout", path}, &output) == 0;
    EXPECT_EQ(xmllint, DbXmlDocumentIsWellFormed(document)) << output;
  }
}

}  // namespace
