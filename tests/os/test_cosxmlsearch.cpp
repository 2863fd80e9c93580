// Text search on raw XML and the task-envelope readers.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_coslog.h"
#include "os/os_cosxml.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

// A log of its own in a private folder, so that messages can be checked.
class XmlSearchTest : public testsupport::PlatformTest {
 protected:
  XmlSearchTest() : PlatformTest({"xmlsearch", "test.log", 0, "", false, false}) {}
};

const char kTask[] =
    "<task bytes='00000000000000000157' id='00000000000000000012' reply='00000000000000000011'>\n"
    "\t<scanbegin>\n\t</scanbegin>\n</task>\n";

// ---------------------------------------------------------------------------
// Envelope readers.

TEST_F(XmlSearchTest, EnvelopeReadersReadTheThreeFields) {
  unsigned long id = 0, reply = 0, bytes = 0;
  EXPECT_TRUE(COsXml::GetTaskPropertyId(kTask, &id));
  EXPECT_TRUE(COsXml::GetTaskPropertyReply(kTask, &reply));
  EXPECT_TRUE(COsXml::GetTaskPropertyBytes(kTask, &bytes));
  EXPECT_EQ(12u, id);
  EXPECT_EQ(11u, reply);
  EXPECT_EQ(157u, bytes);
}

TEST_F(XmlSearchTest, EnvelopeReadersHoldTheWholeTwentyDigitRange) {
  struct Case {
    const char* digits;
    bool ok;
    unsigned long value;
  };
  const Case cases[] = {
      {"00000000004294967296", true, 4294967296UL},         // beyond int and unsigned int
      {"18446744073709551615", true, 18446744073709551615UL},  // the largest 64-bit value
      {"18446744073709551616", false, 0},                    // one more does not fit
      {"99999999999999999999", false, 0},
  };
  for (const Case& c : cases) {
    const std::string task = std::string("<task bytes='00000000000000000000' id='") + c.digits + "' reply='" +
                             c.digits + "'>\n</task>\n";
    unsigned long id = 0, reply = 0;
    EXPECT_EQ(c.ok, COsXml::GetTaskPropertyId(task.c_str(), &id)) << c.digits;
    EXPECT_EQ(c.ok, COsXml::GetTaskPropertyReply(task.c_str(), &reply)) << c.digits;
    if (c.ok) {
      EXPECT_EQ(c.value, id);
      EXPECT_EQ(c.value, reply);
    }
  }
  EXPECT_TRUE(Logged("out of range"));
}

TEST_F(XmlSearchTest, EnvelopeReadersRefuseWhatIsNotATask) {
  unsigned long value = 0;
  EXPECT_FALSE(COsXml::GetTaskPropertyId(" <task id='5'>", &value));
  EXPECT_TRUE(Logged("not an XML task"));
  EXPECT_FALSE(COsXml::GetTaskPropertyId(nullptr, &value));
  EXPECT_TRUE(Logged("a_szXml is null"));
  EXPECT_FALSE(COsXml::GetTaskPropertyId(kTask, nullptr));
  EXPECT_FALSE(COsXml::GetTaskPropertyReply(kTask, nullptr));
  EXPECT_FALSE(COsXml::GetTaskPropertyBytes(kTask, nullptr));
  EXPECT_TRUE(Logged("a_pu64Id is null"));
  EXPECT_TRUE(Logged("a_pu64Reply is null"));
  EXPECT_TRUE(Logged("a_pu64Bytes is null"));
  // The field must start within the first 256 characters.
  const std::string late = "<task " + std::string(260, ' ') + "id='00000000000000000001'>";
  EXPECT_FALSE(COsXml::GetTaskPropertyId(late.c_str(), &value));
  // bytes needs its closing quote somewhere after the value.
  EXPECT_FALSE(COsXml::GetTaskPropertyBytes("<task bytes='00000000000000000157", &value));
  EXPECT_TRUE(COsXml::GetTaskPropertyBytes("<task bytes='157' id='1'>", &value));
  EXPECT_EQ(157u, value);
}

// ---------------------------------------------------------------------------
// GetContent.

TEST_F(XmlSearchTest, GetContentIntoASeparateBuffer) {
  struct Case {
    const char* source;
    unsigned long size;
    bool strip;
    bool result;
    const char* content;
  };
  const Case cases[] = {
      {"<a><s>ok</s></a>", 16, false, true, "ok"},
      {"<a><s>ok</s></a>", 0, false, true, "ok"},  // size 0: unbounded
      {"<a><s>ok</s></a>", 3, false, true, "ok"},
      {"<a><s>ok</s></a>", 2, false, false, ""},  // no room for the terminator
      {"<s><![CDATA[x<y]]></s>", 16, true, true, "x<y"},
      {"<s><![CDATA[x<y]]></s>", 16, false, true, "<![CDATA[x<y]]>"},
      {"<s><![CDATA[a]]]]><![CDATA[>b]]></s>", 16, true, true, "a]]>b"},  // a split "]]>" comes back whole
      {"<s><![CDATA[a]]]]><![CDATA[>b]]></s>", 6, true, true, "a]]>b"},   // measured after joining
      {"<s><![CDATA[a]]]]><![CDATA[>b]]></s>", 5, true, false, ""},
      {"<s></s>", 16, false, true, ""},
      {"<s><![CDATA[]]></s>", 16, true, true, ""},
      {"</s>x<s>y", 16, false, false, ""},  // the close tag only before the open tag
      {"<s>y", 16, false, false, ""},
      {"no tags", 16, false, false, ""},
  };
  for (const Case& c : cases) {
    char dst[16];
    strcpy(dst, "junk");
    EXPECT_EQ(c.result, COsXml::GetContent(c.source, "<s>", "</s>", dst, c.size, c.strip)) << c.source;
    EXPECT_STREQ(c.content, dst) << c.source << " size " << c.size;
  }
  EXPECT_TRUE(Logged("data overflow: <s> <a><s>ok</s></a>"));
}

TEST_F(XmlSearchTest, GetContentInPlaceMovesTheContentToTheStart) {
  struct Case {
    const char* source;
    unsigned long size;
    bool result;
    const char* content;
  };
  const Case cases[] = {
      {"<a><s>ok</s></a>", 64, true, "ok"},
      {"<a><s><![CDATA[x<y]]></s></a>", 64, true, "x<y"},  // the wrapper goes whatever the flag says
      {"<s></s>", 64, false, ""},                           // empty is a failure in place
      {"<s>ok", 64, false, ""},                             // failures empty the buffer
      {"<a><s>ok</s></a>", 2, false, ""},
  };
  for (const Case& c : cases) {
    char text[64];
    strcpy(text, c.source);
    EXPECT_EQ(c.result, COsXml::GetContent(text, "<s>", "</s>", text, c.size, false)) << c.source;
    EXPECT_STREQ(c.content, text) << c.source;
  }
}

TEST_F(XmlSearchTest, GetContentOnWideText) {
  wchar_t dst[16];
  EXPECT_TRUE(COsXml::GetContent(L"<a><s><![CDATA[x<y]]></s></a>", L"<s>", L"</s>", dst, 16, true));
  EXPECT_STREQ(L"x<y", dst);
  EXPECT_FALSE(COsXml::GetContent(L"<a><s>ok</s></a>", L"<s>", L"</s>", dst, 2, false));
  EXPECT_STREQ(L"", dst);
  EXPECT_FALSE(COsXml::GetContent(L"<a></a>", L"<s>", L"</s>", dst, 16, false));
  wchar_t text[16];
  wcscpy(text, L"<s></s>");
  EXPECT_TRUE(COsXml::GetContent(text, L"<s>", L"</s>", text, 16, false));
  EXPECT_STREQ(L"", text);
}

// ---------------------------------------------------------------------------
// ReplaceContent.

TEST_F(XmlSearchTest, ReplaceContentChangesTheFirstItemOnly) {
  char text[64] = "<a><b>1</b><b>1</b></a>";
  EXPECT_TRUE(COsXml::ReplaceContent(text, sizeof text, "<b>", "</b>", "2"));
  EXPECT_STREQ("<a><b>2</b><b>1</b></a>", text);
  EXPECT_TRUE(COsXml::ReplaceContent(text, sizeof text, "<b>", "</b>", "longer"));
  EXPECT_STREQ("<a><b>longer</b><b>1</b></a>", text);
  EXPECT_TRUE(COsXml::ReplaceContent(text, sizeof text, "<b>", "</b>", ""));
  EXPECT_STREQ("<a><b></b><b>1</b></a>", text);
  EXPECT_FALSE(COsXml::ReplaceContent(text, sizeof text, "<c>", "</c>", "2"));
}

TEST_F(XmlSearchTest, ReplaceContentRefusesWhatDoesNotFit) {
  // A current content too long for the working buffer is refused, not read
  // past it.
  std::string big = "<a><b>" + std::string(1024, 'x') + "</b></a>";
  std::vector<char> text(big.begin(), big.end());
  text.resize(big.size() + 64, 0);
  EXPECT_FALSE(COsXml::ReplaceContent(text.data(), text.size(), "<b>", "</b>", "2"));
  EXPECT_EQ(big, std::string(text.data()));
  EXPECT_TRUE(Logged("data overflow"));
  // The old element, tags included, must fit the working buffer with its terminator.
  big = "<a><b>" + std::string(1016, 'x') + "</b></a>";
  text.assign(big.begin(), big.end());
  text.resize(big.size() + 64, 0);
  EXPECT_TRUE(COsXml::ReplaceContent(text.data(), text.size(), "<b>", "</b>", "2"));
  EXPECT_STREQ("<a><b>2</b></a>", text.data());
  // A result larger than the buffer leaves the text as it was.
  char small[24] = "<a><b>1</b></a>";
  EXPECT_FALSE(COsXml::ReplaceContent(small, sizeof small, "<b>", "</b>", "1234567890"));
  EXPECT_STREQ("<a><b>1</b></a>", small);
  EXPECT_TRUE(Logged("buffer overflow..."));
}

// ---------------------------------------------------------------------------
// FindBlock.

TEST_F(XmlSearchTest, FindBlockReturnsTheItemWithItsLine) {
  const char* text = "<l>\n\t<i><k>1</k></i>\n\t<i><k>2</k></i>\n</l>";
  const char* start = nullptr;
  unsigned long length = 0;
  ASSERT_EQ(OS_STS_SUCCESS, COsXml::FindBlock(&start, &length, text, "l", "i", "k", "2", nullptr));
  EXPECT_EQ("\t<i><k>2</k></i>\n", std::string(start, length));
  EXPECT_EQ(OS_STS_NO_SUCH_ITEM, COsXml::FindBlock(&start, &length, text, "l", "i", "k", "3", nullptr));
  // Without a key the first item matches.
  ASSERT_EQ(OS_STS_SUCCESS, COsXml::FindBlock(&start, &length, text, "l", "i", nullptr, nullptr, nullptr));
  EXPECT_EQ("\t<i><k>1</k></i>\n", std::string(start, length));
}

TEST_F(XmlSearchTest, FindBlockCases) {
  struct Case {
    const char* text;
    const char* key;
    const char* value;
    const char* required;
    EOSSTS status;
    const char* span;
  };
  const Case cases[] = {
      // A key in CDATA is compared unwrapped, and the line end may be CR LF.
      {"<l>\r\n  <i><k><![CDATA[a<b]]></k></i>  \r\n</l>", "k", "a<b", nullptr, OS_STS_SUCCESS,
       "  <i><k><![CDATA[a<b]]></k></i>  \r\n"},
      // The key value must match exactly, not as a prefix.
      {"<l><i><k>22</k></i><i><k>2</k></i></l>", "k", "2", nullptr, OS_STS_SUCCESS, "<i><k>2</k></i>"},
      // The key of the next item is not this item's key.
      {"<l><i><x/></i><i><k>2</k></i></l>", "k", "2", nullptr, OS_STS_SUCCESS, "<i><k>2</k></i>"},
      // The required element picks the item that holds it.
      {"<l><i><k>1</k></i><i><k>1</k><r>x</r></i></l>", "k", "1", "r", OS_STS_SUCCESS,
       "<i><k>1</k><r>x</r></i>"},
      {"<l><i><k>1</k></i></l>", "k", "1", "r", OS_STS_NO_SUCH_ITEM, nullptr},
      // Items after the list's end do not count.
      {"<l></l><i><k>1</k></i>", "k", "1", nullptr, OS_STS_NO_SUCH_ITEM, nullptr},
      {"<x><i><k>1</k></i></x>", "k", "1", nullptr, OS_STS_FAIL, nullptr},      // no list
      {"</l><l><i><k>1</k></i>", "k", "1", nullptr, OS_STS_FAIL, nullptr},      // list end only before start
      {"<l><i><k>1</k></l>", "k", "1", nullptr, OS_STS_FAIL, nullptr},          // item without end tag
  };
  for (const Case& c : cases) {
    const char* start = nullptr;
    unsigned long length = 0;
    EXPECT_EQ(c.status, COsXml::FindBlock(&start, &length, c.text, "l", "i", c.key, c.value, c.required)) << c.text;
    if (c.span && start) {
      EXPECT_EQ(c.span, std::string(start, length)) << c.text;
    }
  }
  const std::string longName(61, 'n');
  const char* start = nullptr;
  unsigned long length = 0;
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL,
            COsXml::FindBlock(&start, &length, "<l></l>", longName.c_str(), "i", nullptr, nullptr, nullptr));
}

// ---------------------------------------------------------------------------
// CheckForCommand.

TEST_F(XmlSearchTest, CheckForCommandLooksWithinTheBound) {
  const std::string head = "<task>" + std::string(200, ' ');
  const std::string text = head + "<scanbegin>";
  EXPECT_FALSE(COsXml::CheckForCommand(text.c_str(), "<scanbegin>", 200));
  EXPECT_TRUE(COsXml::CheckForCommand(text.c_str(), "<scanbegin>", -1));
  EXPECT_TRUE(COsXml::CheckForCommand(text.c_str(), "<scanbegin>", (int)text.size()));
  EXPECT_FALSE(COsXml::CheckForCommand(text.c_str(), "<scanbegin>", (int)text.size() - 1));
}

TEST_F(XmlSearchTest, CheckForCommandFindsOverlappingStarts) {
  // A partial match that breaks must not hide a match starting inside it.
  EXPECT_TRUE(COsXml::CheckForCommand("aab", "ab", -1));
  EXPECT_TRUE(COsXml::CheckForCommand("<task><<scanbegin>", "<scanbegin>", -1));
  EXPECT_TRUE(COsXml::CheckForCommand("<task><<scanbegin>", "<scanbegin>", 18));
  EXPECT_TRUE(COsXml::CheckForCommand("<sca<scanbegin>", "<scanbegin>", -1));
}

TEST_F(XmlSearchTest, CheckForCommandAndArgumentNeedsBoth) {
  const char* text = "<task><getvalue><id>resolution</id></getvalue></task>";
  EXPECT_TRUE(COsXml::CheckForCommandAndArgument(text, "<getvalue>", "resolution", -1));
  EXPECT_FALSE(COsXml::CheckForCommandAndArgument(text, "<setvalue>", "resolution", -1));
  EXPECT_FALSE(COsXml::CheckForCommandAndArgument(text, "<getvalue>", "contrast", -1));
  EXPECT_FALSE(COsXml::CheckForCommandAndArgument(text, "<getvalue>", "resolution", 20));
}

}  // namespace
