// The GUI reply builder's lines: their exact text, and a line that does not
// fit the buffer is left out whole, the text before it kept and nothing
// written past the buffer.  A reply given a limit grows past its buffer
// instead; a reply that lost a piece ends as a fail answer to its task.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "drv/drv_cdrvguireply.h"
#include "tests/support/platform_test.h"

namespace {

struct LineCase {
  const char* szWhat;
  std::function<bool(DrvGuiReply&)> add;
  std::string expected;
};

std::vector<LineCase> Lines() {
  return {
      {"leaf", [](DrvGuiReply& r) { return r.Leaf(2, "id", "imageresolutionx"); }, "\t\t<id>imageresolutionx</id>\n"},
      {"leaf without a value", [](DrvGuiReply& r) { return r.Leaf(1, "logtype", nullptr); }, "\t<logtype></logtype>\n"},
      {"leaf at depth 0", [](DrvGuiReply& r) { return r.Leaf(0, "a", "b"); }, "<a>b</a>\n"},
      {"depth below 0 writes no tabs", [](DrvGuiReply& r) { return r.Leaf(-3, "a", "b"); }, "<a>b</a>\n"},
      {"depth above 8 writes 8 tabs", [](DrvGuiReply& r) { return r.Leaf(12, "a", "b"); },
       "\t\t\t\t\t\t\t\t<a>b</a>\n"},
      {"cdata leaf", [](DrvGuiReply& r) { return r.LeafCdata(2, "text", "300 dpi"); },
       "\t\t<text><![CDATA[300 dpi]]></text>\n"},
      {"cdata leaf without a text", [](DrvGuiReply& r) { return r.LeafCdata(2, "text", nullptr); },
       "\t\t<text><![CDATA[]]></text>\n"},
      {"cdata leaf with brackets that end nothing", [](DrvGuiReply& r) { return r.LeafCdata(2, "id", "a]b]]c>d"); },
       "\t\t<id><![CDATA[a]b]]c>d]]></id>\n"},
      {"cdata leaf with a section end", [](DrvGuiReply& r) { return r.LeafCdata(2, "id", "a]]>b]]>"); },
       "\t\t<id><![CDATA[a]]]]><![CDATA[>b]]]]><![CDATA[>]]></id>\n"},
      {"number", [](DrvGuiReply& r) { return r.LeafLong(2, "rangemax", 13200); }, "\t\t<rangemax>13200</rangemax>\n"},
      {"negative number", [](DrvGuiReply& r) { return r.LeafLong(2, "rangemin", -5); }, "\t\t<rangemin>-5</rangemin>\n"},
      {"smallest number", [](DrvGuiReply& r) { return r.LeafLong(3, "v", LLONG_MIN); },
       "\t\t\t<v>-9223372036854775808</v>\n"},
      {"open", [](DrvGuiReply& r) { return r.Open(1, "reportenum"); }, "\t<reportenum>\n"},
      {"close", [](DrvGuiReply& r) { return r.Close(1, "reportenum"); }, "\t</reportenum>\n"},
  };
}

TEST(DrvGuiReplyLines, EachLineHasItsExactText) {
  for (const LineCase& line : Lines()) {
    SCOPED_TRACE(line.szWhat);
    std::vector<char> buffer(256);
    DrvGuiReply reply(buffer.data(), buffer.size());
    ASSERT_TRUE(reply.Add("X"));
    EXPECT_TRUE(line.add(reply));
    EXPECT_EQ("X" + line.expected, std::string(reply.Text()));
    EXPECT_EQ(1 + line.expected.size(), reply.Length());
  }
}

// Every buffer size from too small for anything to just enough: the line
// is there whole or not at all, and the bytes past the buffer stay as they
// were.
TEST(DrvGuiReplyLines, ALineThatDoesNotFitIsLeftOutWhole) {
  const char kGuard = '#';
  for (const LineCase& line : Lines()) {
    SCOPED_TRACE(line.szWhat);
    const size_t whole = 1 + line.expected.size() + 1;  // "X", the line, the NUL
    for (size_t size = 2; size <= whole; ++size) {
      SCOPED_TRACE(size);
      std::vector<char> buffer(size + 16, kGuard);
      DrvGuiReply reply(buffer.data(), size);
      ASSERT_TRUE(reply.Add("X"));
      const bool fits = size == whole;
      EXPECT_EQ(fits, line.add(reply));
      EXPECT_EQ(fits ? "X" + line.expected : "X", std::string(reply.Text()));
      EXPECT_EQ(strlen(reply.Text()), reply.Length());
      for (size_t i = size; i < buffer.size(); ++i) ASSERT_EQ(kGuard, buffer[i]) << "written past the buffer at " << i;
    }
  }
}

TEST(DrvGuiReplyLines, ABufferWithNoRoomTakesNothing) {
  for (const LineCase& line : Lines()) {
    SCOPED_TRACE(line.szWhat);
    DrvGuiReply none(nullptr, 0);
    EXPECT_FALSE(line.add(none));
    EXPECT_EQ(0u, none.Length());
    char one[1] = {'#'};
    DrvGuiReply tiny(one, sizeof one);
    EXPECT_FALSE(line.add(tiny));
    EXPECT_EQ('\0', one[0]);
  }
}

// The whole reply of a task with a status and every line, each many times.
void WriteAll(DrvGuiReply& a_reply, int a_iTimes) {
  a_reply.Begin(5);
  a_reply.Status(DRV_STS_SUCCESS);
  for (int i = 0; i < a_iTimes; ++i)
    for (const LineCase& line : Lines()) line.add(a_reply);
  a_reply.End();
}

// A grown reply's memory is the tracked allocator's, as in the driver.
class DrvGuiReplyGrowth : public testsupport::PlatformTest {
 protected:
  DrvGuiReplyGrowth() : PlatformTest({"guireply", "test.log", 0, "", true, false}) {}
};

TEST_F(DrvGuiReplyGrowth, AReplyWithALimitGrowsPastItsBufferWhole) {
  const char kGuard = '#';
  std::vector<char> large(1 << 16);
  DrvGuiReply reference(large.data(), large.size());
  WriteAll(reference, 40);
  ASSERT_TRUE(reference.Whole());
  std::vector<char> first(64 + 16, kGuard);
  DrvGuiReply grown(first.data(), 64, 1 << 16);
  WriteAll(grown, 40);
  EXPECT_TRUE(grown.Whole());
  EXPECT_EQ(std::string(reference.Text()), std::string(grown.Text()));
  EXPECT_EQ(reference.Length(), grown.Length());
  for (size_t i = 64; i < first.size(); ++i) ASSERT_EQ(kGuard, first[i]) << "written past the buffer at " << i;
}

// Past its limit, or its buffer without one, or where its caller could not
// make a piece, the reply is not whole, and End answers the task fail; a
// reply too small even for that ends empty, never cut.
TEST_F(DrvGuiReplyGrowth, AReplyThatLostAPieceEndsAsAFailAnswer) {
  std::vector<char> failBuffer(1024);
  DrvGuiReply fail(failBuffer.data(), failBuffer.size());
  fail.StatusOnly(5, DRV_STS_FAIL);
  const struct {
    const char* szWhat;
    size_t u64Size, u64Limit;
    bool blRefuse;
    std::string expected;
  } cases[] = {{"past its limit", 256, 4096, false, fail.Text()},
               {"past its buffer", 4096, 0, false, fail.Text()},
               {"a piece its caller could not make", 1 << 16, 0, true, fail.Text()},
               {"too small for a fail answer", 64, 0, false, ""}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szWhat);
    std::vector<char> buffer(c.u64Size);
    DrvGuiReply reply(buffer.data(), buffer.size(), c.u64Limit);
    reply.Begin(5);
    reply.Status(DRV_STS_SUCCESS);
    for (int i = 0; i < 40; ++i)
      for (const LineCase& line : Lines()) line.add(reply);
    if (c.blRefuse) reply.Refuse();
    EXPECT_FALSE(reply.Whole());
    reply.End();
    EXPECT_EQ(c.expected, std::string(reply.Text()));
    EXPECT_EQ(c.expected.size(), reply.Length());
  }
}

}  // namespace
