// The wire form of the GUI channels: where a message ends, its id, its
// first command, the placeholders the writer fills in, and the reader's
// buffer that a long message grows.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "drv/drv_cdrvguiframing.h"
#include "drv/drv_cdrvtaskmgr.h"
#include "os/os_cosmem.h"

namespace {

// A task whose bytes field holds its real length.
std::string Task(const std::string& a_body, const std::string& a_id = "00000000000000000007") {
  // The bytes field starts as a placeholder of twenty characters, the same width as the number
  // that replaces it, so filling it in does not alter the length it states.
  std::string text = "<task bytes='@2222222222222222222' id='" + a_id + "' reply='00000000000000000000'>" + a_body +
                     "</task>";
  // The fill writes into the text itself and needs a terminated buffer it may change. The id
  // passed to it is 0 and has no effect, as a_id stands in the envelope as plain text and not as a
  // placeholder.
  std::vector<char> buffer(text.begin(), text.end());
  buffer.push_back(0);
  DrvGuiFrameFill(buffer.data(), 0);
  return buffer.data();
}

TEST(GuiFraming, AWholeMessageEndsWhereItsBytesFieldSays) {
  const std::string one = Task("<uiready/>"), two = Task("<uivisible/>");
  const std::string joined = one + two;
  size_t length = 0;
  ASSERT_EQ(DRV_GUIFRAME_WHOLE, DrvGuiFrameFind(joined.data(), joined.size(), &length));
  EXPECT_EQ(one.size(), length);
  // Starts at the end of the first message. The old length is used for both arguments before the
  // call overwrites it with the second message's length.
  ASSERT_EQ(DRV_GUIFRAME_WHOLE, DrvGuiFrameFind(joined.data() + length, joined.size() - length, &length));
  EXPECT_EQ(two.size(), length);
  // Every cut of a message short of its end asks for more bytes.
  for (size_t cut = 0; cut < one.size(); ++cut)
    EXPECT_EQ(DRV_GUIFRAME_PARTIAL, DrvGuiFrameFind(one.data(), cut, &length)) << cut;
}

TEST(GuiFraming, ABrokenEnvelopeEndsTheChannel) {
  const struct {
    const char* szText;
    const char* szWhy;
  } cases[] = {
      {"<task bytes='00000000000000000000' id='1' reply='0'></task>", "zero bytes"},
      {"<task bytes='12x4' id='1' reply='0'></task>", "not a number"},
      {"<task bytes='' id='1' reply='0'></task>", "empty"},
      {"<task bytes='00000000000000000010' id='1' reply='0'></task>", "below the envelope"},
      {"<task bytes='00000000000999999999' id='1' reply='0'></task>", "over 64 MiB"},
      {"<task bytes='123456789012345678901' id='1' reply='0'></task>", "more than 20 digits"},
      {"<task id='1' reply='0'><uiready/></task>", "no bytes in the envelope"},
      {"<task id='1' reply='0'><x bytes='00000000000000000050'/></task>", "bytes beyond the envelope"},
  };
  // The length starts at 1 so that the check for 0 proves the call cleared it. In the last two
  // cases a bytes field is missing from the task tag itself, and one inside a child element must
  // not be taken for it.
  for (const auto& c : cases) {
    size_t length = 1;
    EXPECT_EQ(DRV_GUIFRAME_BROKEN, DrvGuiFrameFind(c.szText, strlen(c.szText), &length)) << c.szWhy;
    EXPECT_EQ(0u, length) << c.szWhy;
  }
  // Without a task tag, 5000 bytes are an error and not a partial message; otherwise a reader
  // would go on waiting for an end that cannot come.
  const std::string noise(5000, 'x');
  size_t length = 0;
  EXPECT_EQ(DRV_GUIFRAME_BROKEN, DrvGuiFrameFind(noise.data(), noise.size(), &length));
}

TEST(GuiFraming, TheIdIsTheEnvelopesOwnNumber) {
  const std::string task = Task("<uiready/>", "00000000000000000042");
  EXPECT_EQ(42, DrvGuiFrameId(task.data(), task.size()));
  const std::string word = Task("<uiready/>", "abc");
  EXPECT_EQ(0, DrvGuiFrameId(word.data(), word.size()));
  // Twenty nines are more than a signed 64-bit number can hold, so the id reads as 0, like the one
  // that is no number.
  const std::string huge = Task("<uiready/>", "99999999999999999999");
  EXPECT_EQ(0, DrvGuiFrameId(huge.data(), huge.size()));
  // "uid" in the envelope is not the id.
  const std::string other = "<task bytes='00000000000000000060' uid='5' reply='0'></task>";
  EXPECT_EQ(0, DrvGuiFrameId(other.data(), other.size()));
}

TEST(GuiFraming, OnlyTheFirstCommandElementCounts) {
  char name[64];
  // Line feeds and tabs before the first element are skipped, but other text there, as in the
  // third case, means there is no command.
  const std::string urgent = Task("\n\t<imageend>\n\t</imageend>\n");
  ASSERT_TRUE(DrvGuiFrameFirstCommand(urgent.data(), urgent.size(), name, sizeof name));
  EXPECT_STREQ("imageend", name);
  const std::string later = Task("<uiready/><imageend/>");
  ASSERT_TRUE(DrvGuiFrameFirstCommand(later.data(), later.size(), name, sizeof name));
  EXPECT_STREQ("uiready", name);
  const std::string text = Task("text <imageend/>");
  EXPECT_FALSE(DrvGuiFrameFirstCommand(text.data(), text.size(), name, sizeof name));
  const std::string empty = Task("");
  EXPECT_FALSE(DrvGuiFrameFirstCommand(empty.data(), empty.size(), name, sizeof name));
  // Eighty letters do not fit into the 64 bytes of name. The call fails rather than return a
  // shortened name that might match another command.
  const std::string longName = Task("<" + std::string(80, 'a') + "/>");
  EXPECT_FALSE(DrvGuiFrameFirstCommand(longName.data(), longName.size(), name, sizeof name));
}

TEST(GuiFraming, TheWriterFillsTheIdAndTheLengthInPlace) {
  char text[] =
      "<task id='@1111111111111111111' reply='00000000000000000000' bytes='@2222222222222222222'>\n\t<uiexit>\n\t</"
      "uiexit>\n</task>";
  const size_t before = strlen(text);
  // Fills both placeholders, whichever order the fields have. The reply field holds plain zeros
  // and is no placeholder.
  DrvGuiFrameFill(text, 1);
  EXPECT_EQ(before, strlen(text));
  EXPECT_NE(nullptr, strstr(text, "id='00000000000000000001'"));
  char bytes[64];
  // The expected field is the length measured before the fill, padded to the placeholder's twenty
  // digits.
  snprintf(bytes, sizeof bytes, "bytes='%020zu'", before);
  EXPECT_NE(nullptr, strstr(text, bytes));
  size_t length = 0;
  EXPECT_EQ(DRV_GUIFRAME_WHOLE, DrvGuiFrameFind(text, before, &length));
  EXPECT_EQ(before, length);
}

// A message of 16 MB read as the reader reads, up to 64 KB at a time into
// the room left: the buffer keeps every byte read and grows a number of
// times that follows the logarithm of the length.
TEST(GuiFraming, TheReadersBufferGrowsALogarithmicNumberOfTimes) {
  COsMem mem(OS_MEM_METHOD_MALLOC, 1);
  CDrvTaskMgr reader;
  reader.u64BufferSize = DRV_TASKMGR_BUFFER;
  reader.szBuffer = static_cast<char*>(OsMemAlloc(DRV_TASKMGR_BUFFER));
  ASSERT_NE(nullptr, reader.szBuffer);
  const size_t kPiece = 65536, kLength = 16u << 20;
  int growths = 0;
  for (size_t held = 0; held < kLength;) {
    const unsigned long long before = reader.u64BufferSize;
    // Room is asked for before every piece, with the number of bytes already held that a larger
    // buffer must keep.
    ASSERT_TRUE(reader.MakeRoom(held, "test"));
    growths += reader.u64BufferSize != before;
    // One byte of the buffer always stays out of the count, so the message never fills it
    // completely.
    const size_t room = reader.u64BufferSize - held - 1;
    // Reads at most 64 KB, or less if the room is smaller. Each byte depends on its position, so a
    // lost or shifted piece shows up in the final comparison.
    for (size_t count = room < kPiece ? room : kPiece; count > 0; --count, ++held)
      reader.szBuffer[held] = (char)('a' + held % 26);
  }
  // Doubling from 384 KB gives 768 KB, then 1.5, 3, 6, 12 and 24 MB, which is six growths; growing
  // by a fixed 64 KB would take some 250.
  EXPECT_LE(growths, 7) << "from 384 KB to 16 MB";
  for (size_t held = 0; held < kLength; ++held)
    if (reader.szBuffer[held] != (char)('a' + held % 26)) FAIL() << "byte " << held << " lost";
}

}  // namespace
