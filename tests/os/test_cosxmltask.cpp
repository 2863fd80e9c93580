// The task-message builder: byte-exact envelopes, order and depth rules,
// safe values, overflow, constant replies and re-enveloping.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_cosxml.h"
#include "os/os_cosxmltask.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"
#include "tests/support/xml_chars_reference.h"

namespace {

// A log and a tracked allocator of their own, and xmllint as the outside
// judge of what the builder writes.
class XmlTaskTest : public testsupport::PlatformTest {
 protected:
  XmlTaskTest() : PlatformTest({"xmltask", "test.log", 0, "", true, false}) {}
  // Runs xmllint on the text: nothing back when it is well-formed, or the
  // answer to an XPath expression.
  std::string Xmllint(const std::string& a_text, const std::string& a_xpath = "") {
    const std::string file = m_dir / ("lint" + std::to_string(m_lintCount++) + ".xml");
    testsupport::WriteFileText(file, a_text);
    std::string out;
    std::vector<std::string> args = {"xmllint"};
    if (a_xpath.empty())
      args.push_back("--noout");
    else
      args.insert(args.end(), {"--xpath", a_xpath});
    args.push_back(file);
    const int status = testsupport::RunProgram(args, &out);
    // --xpath ends its answer with a line feed of its own.
    if (!a_xpath.empty() && !out.empty() && out.back() == '\n') out.pop_back();
    return status == 0 ? out : "xmllint failed: " + std::to_string(status) + " " + out;
  }
  void ExpectWellFormed(const std::string& a_text) { EXPECT_EQ("", Xmllint(a_text)) << a_text; }

  int m_lintCount = 0;
};

const std::string kZeros(20, '0');

std::string Envelope(const std::string& a_bytes, const std::string& a_id, const std::string& a_reply) {
  return "<task bytes='" + a_bytes + "' id='" + a_id + "' reply='" + a_reply + "'>\n";
}

std::string Field(unsigned long a_value) {
  char text[32];
  snprintf(text, sizeof text, "%020lu", a_value);
  return text;
}

std::string StatusBody(const std::string& a_word) {
  return "\t<reportstatus>\n\t\t<status>" + a_word + "</status>\n\t</reportstatus>\n";
}

// ---------------------------------------------------------------------------
// The envelope.

TEST_F(XmlTaskTest, SuccessReplyIs159Characters) {
  COsXmlTask task;
  task.StartTask(0, 0, "success");
  task.FinalizeTask();
  const std::string text = task.GetTaskBuffer();
  EXPECT_EQ(Envelope("00000000000000000159", kZeros, kZeros) + StatusBody("success") + "</task>\n", text);
  EXPECT_EQ(159u, text.size());
  EXPECT_EQ(159u, task.Size());
  EXPECT_FALSE(task.IsError());
  ExpectWellFormed(text);
  unsigned long bytes = 0;
  EXPECT_TRUE(COsXml::GetTaskPropertyBytes(text.c_str(), &bytes));
  EXPECT_EQ(159u, bytes);
}

TEST_F(XmlTaskTest, StartTaskWritesIdAndReply) {
  COsXmlTask task;
  task.StartTask(7, 3, nullptr);
  EXPECT_EQ(Envelope(std::string(20, '#'), Field(7), Field(3)), task.GetTaskBuffer());
  EXPECT_EQ(91u, task.Size());
  task.SetId(-1);
  EXPECT_TRUE(task.IsError(true));
  EXPECT_TRUE(Logged("xmltask>>> a_nTaskId is negative..."));
  task.SetReplyId(-5);
  EXPECT_TRUE(task.IsError(true));
  EXPECT_TRUE(Logged("xmltask>>> a_nReplyId is negative..."));
  task.SetId(INT_MAX);
  EXPECT_FALSE(task.IsError());
  task.FinalizeTask();
  EXPECT_EQ(Envelope(Field(99), Field(INT_MAX), Field(3)) + "</task>\n", task.GetTaskBuffer());
  // The next task starts from a clean builder.
  task.StartTask(0, 0, nullptr);
  EXPECT_EQ(Envelope(std::string(20, '#'), kZeros, kZeros), task.GetTaskBuffer());
}

TEST_F(XmlTaskTest, NestedCommandsIndentOneTabPerDepth) {
  COsXmlTask task;
  task.StartTask(1, 0, nullptr);
  task.StartCommand("a", 2);
  EXPECT_TRUE(task.IsError(true));
  EXPECT_TRUE(Logged("xmltask>>> depth error...2, must be 1"));
  task.StartCommand("a", 1);
  task.StartCommand("b", 2);
  task.AddArgument("c", "1", false);
  const std::string nested = "\t<a>\n\t\t<b>\n\t\t\t<c>1</c>\n";
  EXPECT_EQ(Envelope(std::string(20, '#'), Field(1), kZeros) + nested, task.GetTaskBuffer());
  task.FinalizeTask();  // commands still open
  EXPECT_TRUE(task.IsError(true));
  EXPECT_TRUE(Logged("xmltask>>> out of order..."));
  EXPECT_EQ(Envelope(std::string(20, '#'), Field(1), kZeros) + nested, task.GetTaskBuffer());
  task.FinalizeCommand("b");
  task.FinalizeCommand("a");
  task.FinalizeCommand("a");  // nothing open any more
  EXPECT_TRUE(task.IsError(true));
  task.FinalizeTask();
  EXPECT_FALSE(task.IsError());
  const std::string body = nested + "\t\t</b>\n\t</a>\n";
  const std::string expected = Envelope(Field(91 + body.size() + 8), Field(1), kZeros) + body + "</task>\n";
  EXPECT_EQ(expected, task.GetTaskBuffer());
  ExpectWellFormed(expected);
  // Nothing can be added to a finished task.
  task.StartCommand("late", 1);
  EXPECT_TRUE(task.IsError());
  EXPECT_EQ(expected, task.GetTaskBuffer());
}

// Names, values and indents of every short length are written whole, as
// the builder copies short texts differently from long ones; indents
// deeper than its run of tabs too.
TEST_F(XmlTaskTest, EveryLengthOfNameValueAndIndentIsWrittenWhole) {
  const std::string letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  for (unsigned int depth = 1; depth <= 13; ++depth) {
    COsXmlTask task;
    task.StartTask(1, 0, nullptr);
    std::string expected = Envelope(std::string(20, '#'), Field(1), kZeros);
    for (unsigned int level = 1; level <= depth; ++level) {
      const std::string name = letters.substr(0, level);
      task.StartCommand(name.c_str(), level);
      expected += std::string(level, '\t') + "<" + name + ">\n";
    }
    for (size_t length = 0; length <= 40; ++length) {
      const std::string name = letters.substr(length % 7, 1 + length % 19);
      const std::string value = letters.substr(0, length);
      task.AddArgument(name.c_str(), value.c_str());
      expected += std::string(depth + 1, '\t') + "<" + name + ">" + value + "</" + name + ">\n";
    }
    ASSERT_FALSE(task.IsError());
    EXPECT_EQ(expected, task.GetTaskBuffer()) << "depth " << depth;
  }
}

// The envelope's fields are zero-padded to 20 digits whatever the number's
// own width.
TEST_F(XmlTaskTest, EnvelopeFieldsPadEveryWidth) {
  for (int id : {0, 1, 9, 10, 99, 100, 65535, 1000000000, INT_MAX}) {
    COsXmlTask task;
    task.StartTask(id, id, nullptr);
    char digits[32];
    snprintf(digits, sizeof digits, "%020d", id);
    EXPECT_EQ(Envelope(std::string(20, '#'), digits, digits), task.GetTaskBuffer()) << id;
    task.FinalizeTask();
    EXPECT_EQ(Envelope(Field(99), digits, digits) + "</task>\n", task.GetTaskBuffer()) << id;
  }
}

TEST_F(XmlTaskTest, ArgumentsOutsideACommandOnlyInline) {
  COsXmlTask task;
  task.AddArgument("c", "1", true);  // no task yet
  EXPECT_TRUE(task.IsError(true));
  task.StartTask(0, 0, nullptr);
  task.AddArgument("c", "1", false);
  EXPECT_TRUE(task.IsError(true));
  EXPECT_EQ(91u, task.Size());
  task.AddArgument("c", "1", true);
  EXPECT_FALSE(task.IsError());
  EXPECT_EQ(Envelope(std::string(20, '#'), kZeros, kZeros) + "<c>1</c>\n", task.GetTaskBuffer());
  task.AddArgument(nullptr, "1", true);
  EXPECT_TRUE(task.IsError(true));
  task.AddArgument("c", (const char*)nullptr, true);
  EXPECT_TRUE(task.IsError(true));
  EXPECT_TRUE(Logged("xmltask>>> a_pszName or a_pszValue is null..."));
}

TEST_F(XmlTaskTest, ArgumentFormats) {
  struct Case {
    std::function<void(COsXmlTask&)> add;
    const char* line;
  };
  const Case cases[] = {
      {[](COsXmlTask& t) { t.AddArgument("n", -5); }, "\t\t<n>-5</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", 4294967295u); }, "\t\t<n>4294967295</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", -9000000000L); }, "\t\t<n>-9000000000</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", 18446744073709551615UL); }, "\t\t<n>18446744073709551615</n>\n"},
      // The extremes and zero of each kind of number, as printf writes them.
      {[](COsXmlTask& t) { t.AddArgument("n", 0); }, "\t\t<n>0</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", INT_MIN); }, "\t\t<n>-2147483648</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", INT_MAX, true); }, "<n>2147483647</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", 0u); }, "\t\t<n>0</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", LONG_MIN); }, "\t\t<n>-9223372036854775808</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", LONG_MAX); }, "\t\t<n>9223372036854775807</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", 0UL); }, "\t\t<n>0</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", 10UL); }, "\t\t<n>10</n>\n"},
      {[](COsXmlTask& t) { t.AddArgument("n", ""); }, "\t\t<n></n>\n"},
      {[](COsXmlTask& t) { t.AddArgumentDouble("n", 1.5); }, "\t\t<n>1.500000</n>\n"},
      {[](COsXmlTask& t) { t.AddArgumentHexPtr("p", (const void*)0x1234); }, "\t\t<p>0000000000001234</p>\n"},
      {[](COsXmlTask& t) { t.AddArgumentCheck("n", "ab"); }, "\t\t<n>ab</n>\n"},
      {[](COsXmlTask& t) { t.AddArgumentCheck("n", "a<b"); }, "\t\t<n><![CDATA[a<b]]></n>\n"},
      {[](COsXmlTask& t) { t.AddArgumentCheck("n", "a&b"); }, "\t\t<n><![CDATA[a&b]]></n>\n"},
      {[](COsXmlTask& t) { t.AddArgumentSafe("n", "ab"); }, "\t\t<n><![CDATA[ab]]></n>\n"},
      // Plain arguments never put markup characters raw into the text.
      {[](COsXmlTask& t) { t.AddArgument("n", "x>y"); }, "\t\t<n><![CDATA[x>y]]></n>\n"},
      // "]]>" cannot stay inside one CDATA section: it is split across two.
      {[](COsXmlTask& t) { t.AddArgumentSafe("n", "a]]>b"); }, "\t\t<n><![CDATA[a]]]]><![CDATA[>b]]></n>\n"},
      {[](COsXmlTask& t) { t.AddArgumentSafe("n", "]]>]]>"); },
       "\t\t<n><![CDATA[]]]]><![CDATA[>]]]]><![CDATA[>]]></n>\n"},
  };
  COsXmlTask task;
  for (const Case& c : cases) {
    task.StartTask(0, 0, nullptr);
    task.StartCommand("cmd", 1);
    c.add(task);
    EXPECT_FALSE(task.IsError());
    const std::string text = task.GetTaskBuffer();
    EXPECT_EQ(c.line, text.substr(text.find("<cmd>\n") + 6)) << c.line;
    task.FinalizeCommand("cmd");
    task.FinalizeTask();
    ExpectWellFormed(task.GetTaskBuffer());
  }
  task.StartTask(0, 0, nullptr);
  task.StartCommand("cmd", 1);
  task.AddArgumentCheck(nullptr, "x");
  EXPECT_TRUE(task.IsError());
  EXPECT_TRUE(Logged("a_pszName is null..."));
}

TEST_F(XmlTaskTest, OutsideTextComesBackWhole) {
  // What a reader gets back is exactly what was written, markup included.
  const char* const values[] = {"a]]>b", "]]>", "x]]]>y", "<tag attr='v'>&amp;</tag>", "]]]]>>"};
  COsXmlTask task;
  for (const char* value : values) {
    task.StartTask(0, 0, nullptr);
    task.StartCommand("cmd", 1);
    task.AddArgumentSafe("v", value);
    task.AddArgument("w", value);
    task.FinalizeCommand("cmd");
    task.FinalizeTask();
    ASSERT_FALSE(task.IsError());
    const std::string text = task.GetTaskBuffer();
    EXPECT_EQ(value, Xmllint(text, "string(//v)")) << text;
    EXPECT_EQ(value, Xmllint(text, "string(//w)")) << text;
    char content[64];
    EXPECT_TRUE(COsXml::GetContent(text.c_str(), "<v>", "</v>", content, sizeof content, true));
    EXPECT_STREQ(value, content);
  }
}

// Characters XML does not take, and bytes that are not UTF-8, cannot be
// escaped, not even in CDATA: every text writer puts U+FFFD in their place.
TEST_F(XmlTaskTest, TextsXmlDoesNotTakeAreWrittenAsTheReplacementCharacter) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    const char* szText;
    std::string written;
  } texts[] = {
      {"a\x01" "b", "a" + r + "b"},
      {"c\xFF\xFFustom", "c" + r + r + "ustom"},
      {"\xC3", r},
      {"\x1f\x7f\tx", r + "\x7f\tx"},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
      {"\xE2\x82", r},
  };
  enum Writer { kPlain, kInline, kSafe, kCheck, kStatus };
  for (const auto& text : texts) {
    for (Writer writer : {kPlain, kInline, kSafe, kCheck, kStatus}) {
      for (const char* markup : {"", "<&>"}) {
        const std::string value = std::string(text.szText) + markup;
        const std::string written = text.written + markup;
        COsXmlTask task;
        task.StartTask(0, 0, nullptr);
        if (writer != kStatus) task.StartCommand("cmd", 1);
        std::string expected = "\t\t<v>" + written + "</v>\n";
        if (writer == kPlain || writer == kCheck) {
          if (writer == kPlain)
            task.AddArgument("v", value.c_str());
          else
            task.AddArgumentCheck("v", value.c_str());
          if (markup[0]) expected = "\t\t<v><![CDATA[" + written + "]]></v>\n";
        } else if (writer == kInline) {
          task.AddArgument("v", value.c_str(), true);
          expected = (markup[0] ? "<v><![CDATA[" + written + "]]></v>\n" : "<v>" + written + "</v>\n");
        } else if (writer == kSafe) {
          task.AddArgumentSafe("v", value.c_str());
          expected = "\t\t<v><![CDATA[" + written + "]]></v>\n";
        } else {
          task.AddStatus(value.c_str());
          expected = markup[0] ? StatusBody("<![CDATA[" + written + "]]>") : StatusBody(written);
        }
        const std::string start = task.GetTaskBuffer();
        if (writer != kStatus) task.FinalizeCommand("cmd");
        task.FinalizeTask();
        ASSERT_FALSE(task.IsError());
        const std::string built = task.GetTaskBuffer();
        const std::string head = Envelope(std::string(20, '#'), kZeros, kZeros) + (writer != kStatus ? "\t<cmd>\n" : "");
        EXPECT_EQ(head + expected, start) << testing::PrintToString(value) << writer;
        ExpectWellFormed(built);
      }
    }
  }
}

// A text grows where a replacement stands for one byte, and is measured as
// written: it fits up to the last character, and one byte more is an
// overflow that leaves nothing behind.
TEST_F(XmlTaskTest, AReplacedTextIsMeasuredAsWritten) {
  const unsigned long kCapacity = 65536;
  for (bool safe : {false, true}) {
    for (unsigned long extra : {0UL, 1UL}) {
      COsXmlTask task;
      task.StartTask(0, 0, nullptr);
      task.StartCommand("c", 1);
      const unsigned long used = task.Size();
      // Two tabs, "<a>", "</a>", a line feed, CDATA's 12 characters, and
      // the terminator: the rest takes whole replacements.
      const unsigned long wrapping = 2 + 8 + (safe ? 12 : 0) + 1;
      const unsigned long bytes = (kCapacity - used - wrapping) / 3 + extra;
      const std::string value(bytes, '\xFF');
      if (safe)
        task.AddArgumentSafe("a", value.c_str());
      else
        task.AddArgument("a", value.c_str());
      EXPECT_EQ(extra == 1, task.IsError(true)) << safe << extra;
      if (extra == 0) {
        EXPECT_EQ(used + wrapping - 1 + 3 * bytes, task.Size());
        EXPECT_LE(task.Size(), kCapacity - 1);
      } else {
        EXPECT_EQ(used, task.Size());
        EXPECT_EQ(used, strlen(task.GetTaskBuffer()));
      }
    }
  }
}

TEST_F(XmlTaskTest, PassThroughFragments) {
  struct Case {
    const char* text;
    unsigned long length;
    int indent;
    const char* written;
  };
  const Case cases[] = {
      {"\n<x/>\n", 0, 0, "<x/>\n"},
      {"<x/>\n\t", 0, 0, "<x/>\n"},          // a final tab is dropped
      {"<x/>\n<y/>\n", 5, 0, "<x/>\n"},       // only the length given
      {"\n<x/>\n<y/>\n", 6, 0, "<x/>\n"},     // the skipped line feed counts in the length
      {"<x/>\n<y/>", 0, 3, "\t\t<x/>\n\t\t<y/>"},  // indent - 1 tabs before each line
      {"<x/>\n", 0, 1, "<x/>\n"},
  };
  COsXmlTask task;
  for (const Case& c : cases) {
    task.StartTask(0, 0, nullptr);
    task.AddPassThrough(c.text, c.length, c.indent);
    EXPECT_FALSE(task.IsError());
    EXPECT_EQ(c.written, std::string(task.GetTaskBuffer()).substr(91)) << c.text;
  }
  task.Clear();
  task.AddPassThrough("<x/>", 0, 0);
  EXPECT_TRUE(task.IsError(true));
  task.StartTask(0, 0, nullptr);
  task.AddPassThrough(nullptr, 0, 0);
  EXPECT_TRUE(task.IsError());
}

TEST_F(XmlTaskTest, OverflowNeverWritesPastTheBuffer) {
  COsXmlTask task(nullptr, 1000);  // below the minimum: 65,536
  task.StartTask(0, 0, nullptr);
  task.StartCommand("cmd", 1);
  const std::string value(1000, 'v');
  unsigned long lastSize = 0;
  for (int i = 0; i < 100 && !task.IsError(); ++i) {
    lastSize = task.Size();
    task.AddArgument("a", value.c_str());
  }
  ASSERT_TRUE(task.IsError());
  EXPECT_TRUE(Logged("xmltask>>> overflow..."));
  // The element that did not fit left nothing behind.
  EXPECT_EQ(lastSize, task.Size());
  EXPECT_LT(task.Size(), 65536u);
  EXPECT_EQ(task.Size(), strlen(task.GetTaskBuffer()));
  // Closing still fails once there is no room for the end tag.
  while (task.Size() + 8 + 1 + 8 < 65536) task.AddPassThrough("x", 1, 0);
  task.FinalizeCommand("cmd");
  task.IsError(true);
  while (task.Size() + 8 < 65536) task.AddPassThrough("x", 1, 0);
  task.FinalizeTask();
  EXPECT_TRUE(task.IsError());
  EXPECT_TRUE(Logged("buffer overflow...65536"));
}

// A builder let grow writes past its first buffer, through every road
// (plain, number and CDATA arguments, the status block, pass-throughs, tag
// lines), exactly what a builder made large enough writes, also after a
// Clear has given its memory back; past its limit it is in error as any builder, nothing
// written past the text.  A named builder does not grow.
TEST_F(XmlTaskTest, ABuilderLetGrowWritesWholeUpToItsLimit) {
  const unsigned int limit = 1u << 20;
  auto write = [](COsXmlTask& a_task) {
    a_task.StartTask(7, 3, "success");
    a_task.StartCommand("reportprofilelist", 1);
    for (int i = 0; i < 2000; ++i) {
      a_task.StartCommand("profileitem", 2);
      a_task.AddArgument("value", ("P" + std::to_string(i)).c_str());
      a_task.AddArgumentSafe("text", "a]]>b");
      a_task.AddArgument("n", i);
      a_task.FinalizeCommand("profileitem");
      if (i % 500 == 0) a_task.AddPassThrough("\t\t<x/>\n", 0, 0);
    }
    a_task.FinalizeCommand("reportprofilelist");
    a_task.FinalizeTask();
  };
  COsXmlTask grown(nullptr, 65536), large(nullptr, limit);
  grown.SetGrowthLimit(limit);
  write(grown);
  write(large);
  ASSERT_FALSE(grown.IsError());
  ASSERT_FALSE(large.IsError());
  EXPECT_GT(grown.Size(), 3u * 65536);
  EXPECT_EQ(std::string(large.GetTaskBuffer()), std::string(grown.GetTaskBuffer()));
  ExpectWellFormed(grown.GetTaskBuffer());
  // Cleared, it starts again from its first size and grows again.
  grown.Clear();
  EXPECT_EQ(0u, grown.Size());
  write(grown);
  EXPECT_FALSE(grown.IsError());
  EXPECT_EQ(std::string(large.GetTaskBuffer()), std::string(grown.GetTaskBuffer()));

  grown.StartTask(0, 0, nullptr);
  grown.StartCommand("cmd", 1);
  const std::string value(100000, 'v');
  unsigned long lastSize = 0;
  for (int i = 0; i < 20 && !grown.IsError(); ++i) {
    lastSize = grown.Size();
    grown.AddArgument("a", value.c_str());
  }
  ASSERT_TRUE(grown.IsError());
  EXPECT_TRUE(Logged("xmltask>>> overflow..."));
  EXPECT_EQ(lastSize, grown.Size());
  EXPECT_GT(lastSize, limit - value.size() - 16);
  EXPECT_EQ(grown.Size(), strlen(grown.GetTaskBuffer()));

  COsXmlTask named("growsnot", 65536);
  named.SetGrowthLimit(limit);
  named.StartTask(0, 0, nullptr);
  named.AddPassThrough(value.c_str(), 0, 0);
  EXPECT_TRUE(named.IsError());
  EXPECT_EQ(91u, named.Size());
}

// The status block reads the same as the command and argument it stands
// for, whatever the word, wherever the builder stands and however little
// room is left.
TEST_F(XmlTaskTest, StatusBlockMatchesItsCommandAndArgument) {
  const char* const words[] = {"success", "", "notavailable", "a<b", "x]]>y", "&"};
  // How the builder stands before the status: the depth of open commands,
  // and characters of filler that leave about this much room.
  const struct {
    unsigned int u32Depth;
    unsigned long u64Room;
  } states[] = {{0, 60000}, {1, 60000}, {2, 60000}, {0, 30}, {0, 45}, {0, 46}, {0, 47}, {0, 60}};
  for (const char* word : words) {
    for (const auto& state : states) {
      COsXmlTask quick, plain;
      for (COsXmlTask* task : {&quick, &plain}) {
        task->StartTask(3, 4, nullptr);
        for (unsigned int level = 1; level <= state.u32Depth; ++level) task->StartCommand("c", level);
        while (task->Size() + state.u64Room + 40 < 65536) task->AddPassThrough(std::string(40, 'f').c_str(), 0, 0);
        while (task->Size() + state.u64Room < 65536) task->AddPassThrough("f", 0, 0);
      }
      quick.AddStatus(word);
      plain.StartCommand("reportstatus", 1);
      plain.AddArgument("status", word);
      plain.FinalizeCommand("reportstatus");
      const std::string what = std::string("word '") + word + "' depth " + std::to_string(state.u32Depth) +
                               " room " + std::to_string(state.u64Room);
      EXPECT_EQ(plain.IsError(), quick.IsError()) << what;
      EXPECT_EQ(std::string(plain.GetTaskBuffer()), std::string(quick.GetTaskBuffer())) << what;
      // Both stand where the next step finds them the same.
      for (COsXmlTask* task : {&quick, &plain}) {
        task->IsError(true);
        task->AddArgument("after", "1");
        task->FinalizeTask();
      }
      EXPECT_EQ(plain.IsError(), quick.IsError()) << what;
      EXPECT_EQ(std::string(plain.GetTaskBuffer()), std::string(quick.GetTaskBuffer())) << what;
    }
  }
}

// An argument fits when its element and the terminator do: the last
// character of the buffer is always the terminator's.
TEST_F(XmlTaskTest, ArgumentFitsUpToTheLastCharacter) {
  const unsigned long kCapacity = 65536;
  // One tab per depth and one more (none inline), then "<a>", the value,
  // "</a>" and a line feed.
  const struct {
    unsigned int u32Depth;
    bool blInline;
    unsigned long u64Spare;  // characters left over after the element and its terminator
  } cases[] = {{1, false, 0}, {1, false, 1}, {1, false, 17}, {9, false, 0}, {9, false, 3}, {1, true, 0}, {1, true, 2}};
  for (const auto& c : cases) {
    for (long extra : {0L, 1L}) {
      COsXmlTask task;
      task.StartTask(0, 0, nullptr);
      for (unsigned int level = 1; level <= c.u32Depth; ++level) task.StartCommand("c", level);
      const unsigned long used = task.Size();
      const unsigned long tabs = c.blInline ? 0 : c.u32Depth + 1;
      // The value that leaves u64Spare characters, then one character more.
      const unsigned long length =
          kCapacity - used - 1 - c.u64Spare - tabs - 8 + (unsigned long)extra * (c.u64Spare + 1);
      const std::string value(length, 'v');
      task.AddArgument("a", value.c_str(), c.blInline);
      const bool fits = extra == 0;
      EXPECT_EQ(!fits, task.IsError(true)) << c.u32Depth << " " << c.u64Spare << " " << extra;
      if (fits) {
        EXPECT_EQ(used + tabs + length + 8, task.Size());
        EXPECT_EQ(std::string(tabs, '\t') + "<a>" + value + "</a>\n", std::string(task.GetTaskBuffer() + used));
      } else {
        // Nothing of an element that does not fit is left behind.
        EXPECT_EQ(used, task.Size());
        EXPECT_EQ(used, strlen(task.GetTaskBuffer()));
      }
    }
  }
}

TEST_F(XmlTaskTest, PlainElementWithoutEnvelope) {
  COsXmlTask task;
  task.StartNonTask("list", 0);
  task.StartCommand("item", 1);
  task.AddArgument("n", 1);
  task.FinalizeCommand("item");
  task.FinalizeNonTask("list");
  EXPECT_FALSE(task.IsError());
  const std::string expected = "<list>\n\t<item>\n\t\t<n>1</n>\n\t</item>\n</list>\n";
  EXPECT_EQ(expected, task.GetTaskBuffer());
  EXPECT_EQ(expected.size() + 1, task.Size());  // the terminator counts here
  ExpectWellFormed(expected);
  // Nested at depth 1, arguments go straight under it.
  task.StartNonTask("list", 1);
  task.AddArgument("n", 2);
  task.FinalizeNonTask("list");
  EXPECT_EQ("\t<list>\n\t\t<n>2</n>\n\t</list>\n", std::string(task.GetTaskBuffer()));
  task.FinalizeNonTask("list");  // not started
  EXPECT_TRUE(task.IsError(true));
  task.StartNonTask(nullptr, 0);
  EXPECT_TRUE(task.IsError());
}

TEST_F(XmlTaskTest, SetTaskBufferPatchesTheFieldsFound) {
  COsXmlTask task;
  const std::string text = Envelope(Field(0), kZeros, kZeros) + StatusBody("busy") + "</task>\n";
  ASSERT_EQ(OS_STS_SUCCESS, task.SetTaskBuffer(text.c_str()));
  EXPECT_EQ(text.size(), task.Size());
  task.SetId(12);
  task.SetReplyId(11);
  task.SetBytes();
  EXPECT_FALSE(task.IsError());
  EXPECT_EQ(Envelope(Field(text.size()), Field(12), Field(11)) + StatusBody("busy") + "</task>\n",
            task.GetTaskBuffer());
  // Not a started task: nothing can be appended.
  task.StartCommand("x", 1);
  EXPECT_TRUE(task.IsError(true));
  // A field without room for its 20 digits is left alone.
  ASSERT_EQ(OS_STS_SUCCESS, task.SetTaskBuffer("<task id='5'>"));
  task.SetId(6);
  EXPECT_TRUE(task.IsError(true));
  EXPECT_STREQ("<task id='5'>", task.GetTaskBuffer());
  // Absent fields change nothing.
  ASSERT_EQ(OS_STS_SUCCESS, task.SetTaskBuffer("<other/>"));
  task.SetId(6);
  task.SetBytes();
  EXPECT_FALSE(task.IsError());
  EXPECT_STREQ("<other/>", task.GetTaskBuffer());
  // A text larger than the buffer is refused.
  const std::string big(70000, 'x');
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, task.SetTaskBuffer(big.c_str()));
  EXPECT_TRUE(task.IsError());
}

// Texts that look like the builder's envelope, or nearly: each field is
// patched where its attribute is first found in the text, whether the start
// tag is the usual one or not.
TEST_F(XmlTaskTest, SetTaskBufferFindsEachFieldWhereItFirstAppears) {
  const std::string body = "\t<resourcelock>\n\t</resourcelock>\n</task>\n";
  const std::string hashes(20, '#');
  const struct {
    const char* szWhat;
    std::string text;
  } cases[] = {
      {"usual", Envelope(Field(0), kZeros, kZeros) + body},
      {"bytes not yet known", Envelope(hashes, kZeros, kZeros) + body},
      {"id already set", Envelope(Field(123), Field(4567), Field(89)) + body},
      {"start tag only", Envelope(kZeros, kZeros, kZeros)},
      {"an id attribute inside the bytes field", Envelope("00000000000000 id='0", kZeros, kZeros) + body},
      {"a reply attribute inside the id field", Envelope(kZeros, "0000000000000reply='", kZeros) + body},
      {"letters in the bytes field", Envelope("0000000000000000000x", kZeros, kZeros) + body},
      {"a quote in the id field", Envelope(kZeros, "000000000'0000000000", kZeros) + body},
      {"other attribute order", "<task id='" + kZeros + "' bytes='" + kZeros + "' reply='" + kZeros + "'>\n" + body},
      {"double quotes", "<task bytes=\"" + kZeros + "\" id='" + kZeros + "' reply='" + kZeros + "'>\n" + body},
      {"one space more", "<task  bytes='" + kZeros + "' id='" + kZeros + "' reply='" + kZeros + "'>\n" + body},
      {"cut short in the reply field", Envelope(kZeros, kZeros, kZeros).substr(0, 80)},
  };
  for (const auto& c : cases) {
    // Where each attribute's value starts: just after its first appearance.
    auto after = [&](const std::string& a_attribute) -> size_t {
      const size_t found = c.text.find(a_attribute);
      return found == std::string::npos ? std::string::npos : found + a_attribute.size();
    };
    std::string expected = c.text;
    auto patch = [&](size_t a_at, unsigned long a_value) {
      if (a_at != std::string::npos && a_at + 20 <= expected.size()) expected.replace(a_at, 20, Field(a_value));
    };
    patch(after("id='"), 31);
    patch(after("reply='"), 32);
    patch(after("bytes='"), c.text.size());
    COsXmlTask task;
    ASSERT_EQ(OS_STS_SUCCESS, task.SetTaskBuffer(c.text.c_str())) << c.szWhat;
    task.SetId(31);
    task.SetReplyId(32);
    task.SetBytes();
    task.IsError(true);
    EXPECT_EQ(expected, task.GetTaskBuffer()) << c.szWhat;
  }
}

TEST_F(XmlTaskTest, GetTaskIdReadsTheStartTag) {
  COsXmlTask task;
  const std::string body = "bytes='" + kZeros + "' reply='" + kZeros + "'>\n</task>\n";
  EXPECT_EQ(42, task.GetTaskId(("  \r\n\t<task id='00000000000000000042' " + body).c_str()));
  EXPECT_EQ(42, task.GetTaskId("<task id='0000000000000000042'>"));  // 19 digits
  EXPECT_TRUE(Logged("a_szTask does not have a valid id="));
  EXPECT_EQ(0, task.GetTaskId("<task id='00000000002147483648'>"));  // beyond int
  EXPECT_EQ(INT_MAX, task.GetTaskId("<task id='00000000002147483647'>"));
  EXPECT_EQ(0, task.GetTaskId("<task id='99999999999999999999'>"));
  EXPECT_EQ(0, task.GetTaskId("<task reply='1'><id='00000000000000000042'>"));  // outside the start tag
  EXPECT_EQ(0, task.GetTaskId("<reply id='00000000000000000042'>"));
  EXPECT_TRUE(Logged("a_szTask does not start with: <task"));
  EXPECT_EQ(0, task.GetTaskId(nullptr));
  EXPECT_TRUE(Logged("a_szTask is NULL..."));
}

TEST_F(XmlTaskTest, NamedBuilderGivesEachThreadItsOwnBlock) {
  COsXmlTask task("replytask", 0);
  task.StartTask(1, 0, "success");
  task.FinalizeTask();
  const std::string mine = task.GetTaskBuffer();
  EXPECT_EQ(159u, mine.size());
  std::string theirs;
  const char* theirBlock = nullptr;
  std::thread other([&] {
    task.StartTask(2, 0, "fail");
    task.FinalizeTask();
    theirs = task.GetTaskBuffer();
    theirBlock = task.GetTaskBuffer();
  });
  other.join();
  EXPECT_NE(theirBlock, task.GetTaskBuffer());
  EXPECT_EQ(mine, task.GetTaskBuffer());
  EXPECT_EQ(Envelope(Field(156), Field(2), kZeros) + StatusBody("fail") + "</task>\n", theirs);
  COsXmlTask refused("a:b", 0);
  EXPECT_TRUE(refused.IsError());
  refused.StartTask(1, 0, nullptr);
  EXPECT_TRUE(refused.IsError());
  EXPECT_EQ(nullptr, refused.GetTaskBuffer());
}

TEST_F(XmlTaskTest, WithoutTrackedMemoryTheBuilderFails) {
  delete m_mem;
  m_mem = nullptr;
  COsXmlTask task;
  EXPECT_TRUE(task.IsError());
  EXPECT_TRUE(Logged("OsMemAlloc failed"));
  task.StartTask(0, 0, "success");
  EXPECT_TRUE(task.IsError());
  EXPECT_EQ(nullptr, task.GetTaskBuffer());
}

// ---------------------------------------------------------------------------
// Constant replies and re-enveloping.

TEST_F(XmlTaskTest, ConstantRepliesAreExactAndCountThemselves) {
  struct Case {
    const char* (*reply)();
    const char* word;
    unsigned long bytes;
  };
  const Case cases[] = {
      {COsXmlTask::ReportStatusSuccess, "success", 158},
      {COsXmlTask::ReportStatusFail, "fail", 155},
      {COsXmlTask::ReportStatusBusy, "busy", 155},
      {COsXmlTask::ReportStatusDisconnected, "disconnected", 163},
      {COsXmlTask::ReportStatusNotavailable, "notavailable", 163},
      {COsXmlTask::ReportStatusNotowner, "notowner", 159},
  };
  for (const Case& c : cases) {
    const std::string expected = Envelope(Field(c.bytes), kZeros, kZeros) + StatusBody(c.word) + "</task>";
    EXPECT_EQ(expected, c.reply());
    EXPECT_EQ(c.bytes, strlen(c.reply()));
    EXPECT_EQ(c.reply(), c.reply());  // one text, never rebuilt
    ExpectWellFormed(c.reply());
  }
}

TEST_F(XmlTaskTest, FixReplyTaskAttributesAnswersTheTask) {
  COsXmlTask builder;
  int counter = 5;
  const std::string task = Envelope(Field(0), Field(9), kZeros) + "\t<scanbegin>\n\t</scanbegin>\n</task>\n";
  const char* fixed = COsXmlTask::FixReplyTaskAttributes(task.c_str(), "<task>\n<a/>\n</task>", &builder, &counter);
  const std::string expected = Envelope(Field(91 + 5 + 8), Field(6), Field(9)) + "<a/>\n</task>\n";
  EXPECT_EQ(expected, fixed);
  EXPECT_EQ(6, counter);
  ExpectWellFormed(fixed);
  // A reply with an envelope of its own, then one with a CR LF line end and no body.
  fixed = COsXmlTask::FixReplyTaskAttributes(
      task.c_str(), (Envelope(Field(1), Field(1), Field(1)) + StatusBody("success") + "</task>\n").c_str(),
      &builder, &counter);
  EXPECT_EQ(Envelope(Field(159), Field(7), Field(9)) + StatusBody("success") + "</task>\n", fixed);
  fixed = COsXmlTask::FixReplyTaskAttributes(task.c_str(), "<task>\r\n</task>", &builder, &counter);
  EXPECT_EQ(Envelope(Field(99), Field(8), Field(9)) + "</task>\n", fixed);
  // A task id beyond int is echoed whole.
  const std::string bigTask = Envelope(Field(0), "00000000005000000000", kZeros) + "</task>\n";
  fixed = COsXmlTask::FixReplyTaskAttributes(bigTask.c_str(), "<task>\n<a/>\n</task>", &builder, &counter);
  EXPECT_EQ(Envelope(Field(104), Field(9), "00000000005000000000") + "<a/>\n</task>\n", fixed);
}

TEST_F(XmlTaskTest, FixReplyTaskAttributesEdgeCases) {
  COsXmlTask builder;
  int counter = 0;
  EXPECT_EQ(COsXmlTask::ReportStatusFail(), COsXmlTask::FixReplyTaskAttributes("<task>", nullptr, &builder, &counter));
  EXPECT_EQ(COsXmlTask::ReportStatusFail(), COsXmlTask::FixReplyTaskAttributes("<task>", "", &builder, &counter));
  EXPECT_TRUE(Logged("Lexicon call returned NULL"));
  const char* unchanged[] = {"no tag at all", "<task>\n<a/>\n"};
  for (const char* reply : unchanged)
    EXPECT_EQ(reply, COsXmlTask::FixReplyTaskAttributes("<task>", reply, &builder, &counter));
  const char* reply = "<task>\n<a/>\n</task>";
  EXPECT_EQ(reply, COsXmlTask::FixReplyTaskAttributes("<task>", reply, nullptr, &counter));
  EXPECT_EQ(0, counter);
  // A body that cannot fit the builder is never passed on cut short.
  const std::string big = "<task>\n" + std::string(70000, 'x') + "\n</task>";
  EXPECT_EQ(COsXmlTask::ReportStatusFail(),
            COsXmlTask::FixReplyTaskAttributes("<task>", big.c_str(), &builder, &counter));
}

TEST_F(XmlTaskTest, FixDestroyReplyTaskAttributesRewritesInPlace) {
  COsXmlTask builder;
  builder.StartTask(0, 0, "busy");
  builder.FinalizeTask();
  std::string reply = builder.GetTaskBuffer();
  int counter = 41;
  const std::string task = Envelope(Field(0), Field(17), kZeros) + "</task>\n";
  ASSERT_TRUE(COsXmlTask::FixDestroyReplyTaskAttributes(task.c_str(), &reply[0], &counter));
  EXPECT_EQ(42, counter);
  EXPECT_EQ(Envelope(Field(156), Field(42), Field(17)) + StatusBody("busy") + "</task>\n", reply);
  std::string shortReply = "<task bytes='1'>";
  EXPECT_FALSE(COsXmlTask::FixDestroyReplyTaskAttributes(task.c_str(), &shortReply[0], &counter));
  EXPECT_EQ("<task bytes='1'>", shortReply);
  EXPECT_EQ(42, counter);
}

}  // namespace

namespace {

// Texts a host or a device may hand over: markup characters, references,
// section ends, blanks and line ends, random characters of valid UTF-8
// (one to four bytes each, every kind but NUL) and stray bytes that are no
// UTF-8.
std::string GeneratedText(std::mt19937* a_prandom) {
  static const char* const kPieces[] = {"]]>", "]]", "]", ">", "<", "&", "&amp;", "&lt;", "'", "\"", " ", "\t",
                                        "\r\n", "<![CDATA[", "x", "]]]]><![CDATA[>"};
  std::string text;
  const int count = (int)((*a_prandom)() % 12);
  for (int i = 0; i < count; ++i) {
    if ((*a_prandom)() % 2) {
      text += kPieces[(*a_prandom)() % (sizeof kPieces / sizeof kPieces[0])];
      continue;
    }
    if ((*a_prandom)() % 8 == 0) {
      text += (char)(0x80 + (*a_prandom)() % 0x80);
      continue;
    }
    unsigned long c;
    switch ((*a_prandom)() % 4) {
      case 0: c = 1 + (*a_prandom)() % 0x7F; break;
      case 1: c = 0x80 + (*a_prandom)() % (0x800 - 0x80); break;
      case 2: c = 0x800 + (*a_prandom)() % (0x10000 - 0x800); break;
      default: c = 0x10000 + (*a_prandom)() % (0x110000 - 0x10000); break;
    }
    if (c >= 0xD800 && c <= 0xDFFF) c = 0xE000;  // no surrogates in UTF-8
    if (c < 0x80) {
      text += (char)c;
    } else if (c < 0x800) {
      text += (char)(0xC0 | (c >> 6));
      text += (char)(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      text += (char)(0xE0 | (c >> 12));
      text += (char)(0x80 | ((c >> 6) & 0x3F));
      text += (char)(0x80 | (c & 0x3F));
    } else {
      text += (char)(0xF0 | (c >> 18));
      text += (char)(0x80 | ((c >> 12) & 0x3F));
      text += (char)(0x80 | ((c >> 6) & 0x3F));
      text += (char)(0x80 | (c & 0x3F));
    }
  }
  return text;
}

}  // namespace

// Whatever text an argument is built with, the reader gives it back, each
// character XML does not take as U+FFFD.
TEST_F(XmlTaskTest, EveryTextBuiltIntoAnElementReadsBackTheSame) {
  std::mt19937 random(26);
  COsXml xml;
  for (int round = 0; round < 3000; ++round) {
    const std::string text = GeneratedText(&random);
    COsXmlTask task;
    task.StartTask(1, 0, nullptr);
    task.AddArgument("v", text.c_str(), true);
    task.FinalizeTask();
    ASSERT_FALSE(task.IsError()) << text;
    ASSERT_EQ(OS_STS_SUCCESS, xml.DocumentLoad(task.GetTaskBuffer())) << task.GetTaskBuffer();
    ASSERT_EQ(OS_STS_SUCCESS, xml.NodeChild()) << task.GetTaskBuffer();
    std::vector<char> content(3 * text.size() + 1);
    ASSERT_EQ(OS_STS_SUCCESS, xml.NodeGetContent(content.data(), (int)content.size())) << task.GetTaskBuffer();
    EXPECT_EQ(testsupport::XmlCharsReference(text), std::string(content.data())) << task.GetTaskBuffer();
  }
}
