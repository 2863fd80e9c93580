// The debug log, read back from real log files in private folders.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <mutex>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "tests/support/support.h"

using testsupport::CurrentUmask;
using testsupport::ModeOf;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::ScopedEnv;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

// This test program carries the platform layer itself, so it says it is a
// program (no library) before anything asks which module the code is in.
const bool s_blMarkedAsProgram = (g_OsCfgHinstance = const_cast<char*>(g_szApplicationPath), true);

// One line of the log, taken apart.
struct LogLine {
  std::string raw;
  int number = -1;
  // Nine digits, or twelve on the osInfo line.
  std::string time;
  std::string source;  // as shown: 32 columns
  int line = 0;
  // The errno the caller had when it wrote the line, not one left by the log's own file work.
  int err = 0;
  unsigned long long thread = 0;
  int state = 0;
  char kind = 0;
  std::string text;
};

// The groups are counter, time, source, line, errno, thread, state, kind and text. Line and errno
// are right-aligned in five columns, so the last one must be a digit. The CR is still there
// because only the LF was cut off.
const std::regex kLine(
    R"(^(\d{5}) (\d{9}) (.{32}) ([ \d]{4}\d) ([ \d-]{4}\d) T(\d{4,}) S(\d+) V(.) (.*)\r$)");
// The same groups in the same order with twelve digits of time, so Parse can read both forms with
// one set of group numbers.
const std::regex kBannerOsInfo(R"(^(\d{5}) (\d{12}) (.{32}) ([ \d]{4}\d) ([ \d-]{4}\d) T(\d{4,}) S(\d+) V(.) (.*)\r$)");

// The file's lines, each still ending in CR (split at LF).
std::vector<std::string> RawLines(const std::string& a_path) {
  std::vector<std::string> lines;
  std::istringstream in(ReadFileText(a_path));
  std::string line;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

bool Parse(const std::string& a_raw, LogLine* a_pline) {
  std::smatch m;
  // A failed second match leaves nothing usable in the groups, so the function returns before
  // reading them.
  if (!std::regex_match(a_raw, m, kLine) && !std::regex_match(a_raw, m, kBannerOsInfo)) return false;
  a_pline->raw = a_raw;
  // The leading zeros do not make it octal: stoi reads 00042 as 42. It also skips the blanks in
  // front of the line number and errno below.
  a_pline->number = std::stoi(m[1]);
  a_pline->time = m[2];
  a_pline->source = m[3];
  a_pline->line = std::stoi(m[4]);
  a_pline->err = std::stoi(m[5]);
  a_pline->thread = std::stoull(m[6]);
  a_pline->state = std::stoi(m[7]);
  a_pline->kind = m.str(8)[0];
  a_pline->text = m[9];
  return true;
}

std::vector<LogLine> Lines(const std::string& a_path) {
  std::vector<LogLine> lines;
  for (const auto& raw : RawLines(a_path)) {
    LogLine l;
    // A line that does not parse fails the test but is still added, so the count stays that of the
    // file.
    EXPECT_TRUE(Parse(raw, &l)) << "not a log line: <" << raw << ">";
    lines.push_back(l);
  }
  return lines;
}

// The caller's lines, after the banner.
std::vector<LogLine> Body(const std::string& a_path) {
  // Banner lines are known by the ### at the start of their text. The line that Setup writes
  // starts the same way and is left out too.
  std::vector<LogLine> body;
  for (auto& l : Lines(a_path))
    if (l.text.rfind("###", 0) != 0) body.push_back(l);
  return body;
}

bool Contains(const std::string& a_path, const std::string& a_text) {
  // The file is read anew on each call, so this also works while the log object is still writing
  // to it.
  return ReadFileText(a_path).find(a_text) != std::string::npos;
}

// The kernel's thread number, which is what the log shows after the T.
unsigned long long ThreadId() { return (unsigned long long)syscall(SYS_gettid); }

long MillisecondOfDayNow() {
  timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm tm;
  // Local time, as in the log's stamps: 01:02:03.004 gives 3723004.
  localtime_r(&now.tv_sec, &tm);
  return ((tm.tm_hour * 60L + tm.tm_min) * 60L + tm.tm_sec) * 1000L + now.tv_nsec / 1000000L;
}

// Sets the umask for a test and puts the old one back.
class ScopedUmask {
 public:
  // umask can only be read by setting it, so one call both sets the new mask and yields the old
  // one. The mask holds for the whole process, not just this thread.
  explicit ScopedUmask(mode_t a_mask) : m_old(umask(a_mask)) {}
  ~ScopedUmask() { umask(m_old); }

 private:
  mode_t m_old;
};

class LogTest : public ::testing::Test {
 protected:
  // Must stay ahead of m_path: members are set up in the order of their declaration, and the path
  // is built from the folder.
  TempDir m_dir;
  std::string m_path = m_dir / "drv.log";
};

}  // namespace

TEST_F(LogTest, LinePrefixOfTheWorkedExample) {
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  long before = MillisecondOfDayNow();
  for (int i = 0; i < 39; ++i) {
    // Cleared before each line, because the log shows the caller's errno and the pattern below
    // expects 0.
    errno = 0;
    log.Message("os/os_coslog.cpp", 1554, OS_LOG_INFO, "line %d", i);
  }
  long after = MillisecondOfDayNow();
  std::vector<std::string> raw = RawLines(m_path);
  ASSERT_EQ(43u, raw.size());
  // The 43rd line: counter 00042, the time as nine digits, the source name
  // padded to 32 columns, line and errno in five columns, thread, state 9
  // (no data source attached), kind letter.
  std::smatch m;
  const std::regex worked(
      R"(^00042 (\d\d)(\d\d)(\d\d)(\d{3}) os_coslog {23}  1554     0 T(\d{4,}) S9 V\. line 38\r$)");
  // The name os_coslog has 9 letters, and 23 blanks fill it to 32 columns. The counter starts at
  // 0, so the 43rd line shows 00042.
  ASSERT_TRUE(std::regex_match(raw[42], m, worked)) << raw[42];
  long hour = std::stol(m[1]), minute = std::stol(m[2]), second = std::stol(m[3]), ms = std::stol(m[4]);
  EXPECT_LT(hour, 24);
  EXPECT_LT(minute, 60);
  EXPECT_LT(second, 60);
  long stamp = ((hour * 60 + minute) * 60 + second) * 1000 + ms;
  if (after >= before) {  // not across midnight
    // The stamp must lie between the two clock readings; both are in milliseconds of the local
    // day, like the stamp.
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, after);
  }
  EXPECT_EQ(ThreadId(), std::stoull(m[5]));
}

TEST_F(LogTest, BannerNumberingAndLineEndings) {
  WriteFileText(m_path, "an old line\n");
  {
    // The inner block destroys the log before the file is read, so its closing line is in the file
    // as well.
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    log.Message("tests/os/test_coslog.cpp", 10, OS_LOG_INFO, "first");
    log.Message("tests/os/test_coslog.cpp", 11, OS_LOG_ERROR, "second");
  }
  std::string text = ReadFileText(m_path);
  // Every line ends in CR LF; the old content was emptied first.
  ASSERT_GE(text.size(), 2u);
  EXPECT_EQ("\r\n", text.substr(text.size() - 2));
  // The two counts are equal only if no LF stands without a CR before it.
  size_t lf = 0, crlf = 0;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == '\n') {
      ++lf;
      if (i > 0 && text[i - 1] == '\r') ++crlf;
    }
  EXPECT_EQ(lf, crlf);
  EXPECT_EQ(std::string::npos, text.find("an old line"));

  std::vector<LogLine> lines = Lines(m_path);
  // Four banner lines, the two messages and the closing line of the destructor.
  ASSERT_EQ(7u, lines.size());
  const char* bannerStarts[] = {"### (", "### systemInfo <", "### osInfo <", "### appInfo <"};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(i, lines[i].number);
    // Searching backwards from position 0 can only match at the start, so this tests the prefix.
    EXPECT_EQ(0u, lines[i].text.rfind(bannerStarts[i], 0)) << lines[i].text;
  }
  // The osInfo line shows three more digits of time: the extra value 000.
  EXPECT_EQ(12u, lines[2].time.size());
  EXPECT_EQ("000", lines[2].time.substr(9));
  EXPECT_NE(std::string::npos, lines[0].text.find("Debug=1 DebugFilter=<> Version=~11.0.0.0"));
  EXPECT_NE(std::string::npos, lines[3].text.find("versionresource=(none)"));
  // This test program is not a shared library: no dllInfo line, and the
  // caller's first line carries the number 4.
  EXPECT_EQ(4, lines[4].number);
  EXPECT_EQ("first", lines[4].text);
  EXPECT_EQ('.', lines[4].kind);
  EXPECT_EQ(5, lines[5].number);
  EXPECT_EQ('E', lines[5].kind);
  // The log's own end, at a level other than zero.
  EXPECT_NE(std::string::npos, lines[6].text.find(" delete-object")) << lines[6].text;
}

TEST_F(LogTest, PreserveKeepsTheOldLinesOfANewFile) {
  std::string second = m_dir / "second.log";
  WriteFileText(second, "kept\r\n");
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  log.Message("a.cpp", 1, OS_LOG_INFO, "into the first file");
  // Level 1 with the preserve bit 0x2. The bit is kept apart from the level, which reads 1 again
  // below.
  log.Setup(second.c_str(), 1 | 0x2, nullptr, nullptr);
  EXPECT_TRUE(log.GetIsPreserve());
  EXPECT_EQ(1, log.GetDebugLevel());
  log.Message("a.cpp", 2, OS_LOG_INFO, "into the second file");
  std::string text = ReadFileText(second);
  // The banner starts directly after the old text, and the counter begins again at 00000 for the
  // new file.
  EXPECT_EQ(0u, text.find("kept\r\n00000 "));
  // Setup writes a line of its own into the new file, after the banner.
  EXPECT_NE(std::string::npos, text.find("### OsServicesStart..."));
  EXPECT_NE(std::string::npos, text.find("into the second file"));
  EXPECT_FALSE(Contains(m_path, "into the second file"));
}

TEST_F(LogTest, FilterTakesWantedAndRefusesUnwantedSources) {
  // One wanted part of a source name and one refused part, marked by the tilde. The source
  // os_cosmemtest contains both, and the refusal wins.
  COsLog log("drv", m_path.c_str(), 1, "mem ~memtest");
  log.Message("os/os_cosmem.cpp", 1, OS_LOG_INFO, "from cosmem");
  log.Message("tests/os_cosmemtest.cpp", 2, OS_LOG_INFO, "from cosmemtest");
  log.Message("os/os_coslog.cpp", 3, OS_LOG_INFO, "from coslog");
  // Errors pass the filter whatever their source, while the info line from the same source above
  // is dropped.
  log.Message("os/os_coslog.cpp", 4, OS_LOG_ERROR, "error from coslog");
  std::vector<LogLine> body = Body(m_path);
  ASSERT_EQ(2u, body.size());
  EXPECT_EQ("from cosmem", body[0].text);
  EXPECT_EQ("error from coslog", body[1].text);
}

TEST_F(LogTest, FilterKeywordsShowExpandedInTheBanner) {
  std::string second = m_dir / "second.log";
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  // The word TWAIN stands for three name parts, and Dev becomes lower case. The banner shows the
  // result and not what the caller passed.
  log.Setup(second.c_str(), 1, "TWAIN Dev", nullptr);
  log.Message("dev/dev_cdev.cpp", 1, OS_LOG_INFO, "from dev");
  log.Message("os/os_coslog.cpp", 2, OS_LOG_INFO, "from coslog");
  std::vector<LogLine> lines = Lines(second);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(std::string::npos, lines[0].text.find("DebugFilter=<vsqdat twn_ db_cdbdatum dev>")) << lines[0].text;
  // Words are lowered; the Setup line itself came from a filtered-out source.
  EXPECT_TRUE(Contains(second, "from dev"));
  EXPECT_FALSE(Contains(second, "from coslog"));
  EXPECT_FALSE(Contains(second, "OsServicesStart"));
}

TEST_F(LogTest, FlagAndLevelGates) {
  // When several gates are set, a line must pass them together: at 0x810 the task flag is refused
  // because 0x10 does not take it, though 0x800 alone does. Lookup lines go their own way and need
  // 0x400.
  struct Case {
    int level;
    unsigned int flag;
    bool written;
  } cases[] = {
      // No gate looks at the level being zero: that test is the callers'.
      {0, OS_LOG_ERROR, true},
      {0, OS_LOG_INFO, true},
      {0, OS_LOG_LOOKUP, false},
      {0x10, OS_LOG_DEVICE, true},
      {0x10, OS_LOG_ERROR, true},
      {0x10, OS_LOG_PROGRAM, true},
      {0x10, OS_LOG_INFO, false},
      {0x10, OS_LOG_TASK, false},
      {0x40, 0x1100, true},
      {0x40, 0x100, true},
      {0x40, 0x8100, true},
      {0x40, 0x8200, true},
      {0x40, OS_LOG_INFO, false},
      {0x800, OS_LOG_ERROR, true},
      {0x800, OS_LOG_PROGRAM, true},
      {0x800, OS_LOG_TASK, true},
      {0x800, OS_LOG_INFO, false},
      {0x800, OS_LOG_DEVICE, false},
      {0x810, OS_LOG_TASK, false},
      {0x810, OS_LOG_ERROR, true},
      {0x400, OS_LOG_LOOKUP, true},
      {0x410 | 0x800, OS_LOG_LOOKUP, true},  // flag 32 skips the other gates
  };
  int n = 0;
  for (const auto& c : cases) {
    // A new file for each case, so that a probe written by one level cannot be found when the next
    // is checked.
    std::string path = m_dir / ("gate" + std::to_string(n++) + ".log");
    COsLog log("drv", path.c_str(), c.level, nullptr);
    log.EnableAssert(1);  // no echo on standard error
    log.Message("a.cpp", 1, OS_LOG_ERROR, "opener");  // the banner goes with the first line
    // Sent second, after the opener has brought out the banner, so a missing probe means that the
    // gate dropped it.
    log.Message("a.cpp", 2, c.flag, "probe");
    EXPECT_EQ(c.written, Contains(path, "probe")) << "level 0x" << std::hex << c.level << " flag 0x" << c.flag;
  }
}

TEST_F(LogTest, ErrnoIsKeptAndShown) {
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  // Opening and writing the file may change errno. Callers log in the middle of error handling, so
  // the value must be the same afterwards.
  errno = 13;
  log.Message("a.cpp", 1, OS_LOG_INFO, "with errno");
  EXPECT_EQ(13, errno);
  // A dropped line keeps errno as well.
  errno = 21;
  log.Message("a.cpp", 2, OS_LOG_LOOKUP, "dropped");
  EXPECT_EQ(21, errno);
  std::vector<LogLine> body = Body(m_path);
  // Only the first line is there: a lookup line does not pass at level 1.
  ASSERT_EQ(1u, body.size());
  EXPECT_EQ(13, body[0].err);
  // Line number and errno take five columns each with one blank between them, which puts four
  // blanks between 1 and 13.
  EXPECT_NE(std::string::npos, body[0].raw.find("    1    13 T"));
}

TEST_F(LogTest, SourceNameAsShown) {
  struct Case {
    const char* file;
    // The shown name is the last part of the path in lower case, without its extension, filled or
    // cut to 32 columns. The dot in dir.d/name belongs to the folder and cuts nothing.
    std::string shown;
  } cases[] = {
      {"src/dev/Dev_CDevImpl.Cpp", "dev_cdevimpl" + std::string(20, ' ')},
      {"abcdefghijabcdefghijabcdefghijabcdefghij.cpp", "abcdefghijabcdefghijabcdefghijab"},
      {"no_extension", "no_extension" + std::string(20, ' ')},
      {"dir.d/name", "name" + std::string(28, ' ')},
  };
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  for (const auto& c : cases) log.Message(c.file, 7, OS_LOG_INFO, "%s", c.file);
  std::vector<LogLine> body = Body(m_path);
  ASSERT_EQ(sizeof cases / sizeof cases[0], body.size());
  for (size_t i = 0; i < body.size(); ++i) EXPECT_EQ(cases[i].shown, body[i].source) << cases[i].file;
}

TEST_F(LogTest, ComparableOutput) {
  // Bit 0x20 sets counter, time and errno to zero, so that logs of two runs can be compared line
  // by line.
  COsLog log("drv", m_path.c_str(), 1 | 0x20, nullptr);
  // A value other than zero, so the 0 checked below can only come from the mode.
  errno = 5;
  log.Message("a.cpp", 1, OS_LOG_INFO, "one");
  log.Message("a.cpp", 2, OS_LOG_INFO, "two");
  std::vector<LogLine> body = Body(m_path);
  ASSERT_EQ(2u, body.size());
  for (const auto& l : body) {
    EXPECT_EQ(0, l.number);
    EXPECT_EQ("000000000", l.time);
    EXPECT_EQ(0, l.err);
  }
}

TEST_F(LogTest, TextTooLongForTheLineBufferLeavesThePrefix) {
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  // Keeps the log from echoing on standard error during this test.
  log.EnableAssert(1);
  // The string layer reports the overflow through the process-wide log:
  // that inner line, from inside Message, must neither deadlock nor appear.
  g_poslog = &log;
  std::string huge(1100000, 'x');
  errno = 0;
  log.Message("a.cpp", 1, OS_LOG_INFO, "%s", huge.c_str());
  log.Message("a.cpp", 2, OS_LOG_INFO, "after");
  // Taken back before the local log object ends, or the global pointer would lead to a destroyed
  // object.
  g_poslog = nullptr;
  std::vector<std::string> raw = RawLines(m_path);
  // Four banner lines and the two messages: the oversized one still takes a line and a number.
  ASSERT_EQ(6u, raw.size());
  // Matched on the raw text, because the line ends right after the dot with no blank, a form that
  // the common pattern in Parse does not accept.
  EXPECT_TRUE(std::regex_match(raw[4], std::regex(R"(^00004 \d{9} a {31}     1     0 T\d+ S9 V\.\r$)"))) << raw[4];
  EXPECT_NE(std::string::npos, raw[5].find(" after\r"));
  EXPECT_FALSE(Contains(m_path, "failed..."));
}

TEST_F(LogTest, SixtyFifthThreadWaitsForAFreeSlot) {
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  log.Message("a.cpp", 1, OS_LOG_INFO, "opener");  // this thread holds a slot too
  std::mutex lock;
  std::condition_variable changed;
  int logged = 0;
  // Starts below the first index, so no holder can end before the test allows it.
  int released = -1;  // holders up to this index may end
  std::vector<std::thread> holders;
  // With the main thread's own slot, 63 holders fill the 64 places. The index is captured by value
  // because the loop goes on changing it.
  for (int i = 0; i < 63; ++i)
    holders.emplace_back([&, i] {
      log.Message("a.cpp", 2, OS_LOG_INFO, "holder %d", i);
      // The line is written before the lock is taken, so the holders do not log one after another
      // on the test's own mutex.
      std::unique_lock<std::mutex> guard(lock);
      ++logged;
      changed.notify_all();
      // The thread stays alive here and so keeps its slot. The condition lets holders go by index:
      // released at 0 frees only the first.
      changed.wait(guard, [&] { return released >= i; });
    });
  {
    std::unique_lock<std::mutex> guard(lock);
    // The extra thread must not start before the last slot is taken, or it would find a free one.
    changed.wait(guard, [&] { return logged == 63; });
  }
  std::thread extra([&] { log.Message("a.cpp", 3, OS_LOG_INFO, "extra while full"); });
  // The thread returns although no slot is free: its line is dropped and not held back for later.
  extra.join();
  {
    std::lock_guard<std::mutex> guard(lock);
    released = 0;
    changed.notify_all();
  }
  // Waits for the thread to end, because its slot is free only then. Starting the next thread
  // earlier would make the result a matter of timing.
  holders[0].join();
  std::thread later([&] { log.Message("a.cpp", 4, OS_LOG_INFO, "extra after a slot freed"); });
  later.join();
  {
    std::lock_guard<std::mutex> guard(lock);
    // Above the highest index, 62, so the remaining holders may end.
    released = 1000;
    changed.notify_all();
  }
  // Starts at 1: holder 0 has been joined already, and joining it twice would throw.
  for (size_t i = 1; i < holders.size(); ++i) holders[i].join();
  EXPECT_FALSE(Contains(m_path, "extra while full"));
  EXPECT_TRUE(Contains(m_path, "extra after a slot freed"));
  EXPECT_TRUE(Contains(m_path, "holder 62"));
}

TEST_F(LogTest, ManyThreadsWriteWholeNumberedLines) {
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  // Lines of other threads are dropped while the banner is being written;
  // the race is about the lines after it.
  log.Message("a.cpp", 99, OS_LOG_INFO, "opener");
  const int kThreads = 8, kLines = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // The thread number is passed both as the source line and in the text, so a line mixed from
      // two threads would contradict itself.
      for (int i = 0; i < kLines; ++i) log.Message("a.cpp", t, OS_LOG_INFO, "thread %d line %d", t, i);
    });
  for (auto& t : threads) t.join();
  std::vector<LogLine> body = Body(m_path);
  // Eight threads with 200 lines each and the opener make 1601.
  ASSERT_EQ((size_t)(kThreads * kLines + 1), body.size());
  // The opener is taken out first, as its text does not have the form that the loop checks.
  body.erase(body.begin());
  std::set<int> numbers;
  std::set<std::string> texts;
  for (const auto& l : body) {
    numbers.insert(l.number);
    texts.insert(l.text);
    EXPECT_EQ("thread " + std::to_string(l.line), l.text.substr(0, l.text.find(" line")));
  }
  // Sets drop duplicates, so 1600 different numbers mean that no number was given out twice.
  EXPECT_EQ((size_t)(kThreads * kLines), numbers.size());
  // The banner takes 0 to 3 and the opener 4, so the threads begin at 5 and end at 1604, without a
  // gap.
  EXPECT_EQ(5, *numbers.begin());
  EXPECT_EQ(kThreads * kLines + 4, *numbers.rbegin());
  EXPECT_EQ((size_t)(kThreads * kLines), texts.size());
}

TEST_F(LogTest, LinesWaitForTheFolderAndARemovedFileComesBackWithoutBanner) {
  std::string folder = m_dir / "later";
  std::string path = folder + "/drv.log";
  // The folder does not exist yet, and a path given to the constructor does not create it.
  COsLog log("drv", path.c_str(), 1, nullptr);
  log.Message("a.cpp", 1, OS_LOG_INFO, "before the folder");
  EXPECT_FALSE(FileExists(path));
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  log.Message("a.cpp", 2, OS_LOG_INFO, "after the folder");
  // The banner waits as well and comes with the first line that reaches the file.
  EXPECT_TRUE(Contains(path, "### ("));
  EXPECT_TRUE(Contains(path, "after the folder"));
  // The earlier line is lost, not kept for later.
  EXPECT_FALSE(Contains(path, "before the folder"));

  ASSERT_EQ(0, unlink(path.c_str()));
  log.Message("a.cpp", 3, OS_LOG_INFO, "after the removal");
  std::vector<LogLine> lines = Lines(path);
  ASSERT_EQ(1u, lines.size());
  // The banner took 0 to 3 and the line after the folder 4, so the counter goes on at 5. The line
  // that was dropped had used up no number.
  EXPECT_EQ(5, lines[0].number);
  EXPECT_EQ("after the removal", lines[0].text);
}

TEST_F(LogTest, FilesAndFoldersRespectTheUmask) {
  std::string deep = m_dir / "x/y/b.log";
  std::string strict = m_dir / "z/c.log";
  {
    // Declared before the log, so it is undone after it: the log's closing line is still written
    // under this mask.
    ScopedUmask mask(022);
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    log.Message("a.cpp", 1, OS_LOG_INFO, "one");
    // A new file asks for 0666, and the mask 022 leaves 0644. For folders, 0777 becomes 0755.
    EXPECT_EQ(0644u, ModeOf(m_path));
    // A new file in folders that do not exist yet: the chain is created.
    log.Setup(deep.c_str(), 1, nullptr, nullptr);
    log.Message("a.cpp", 2, OS_LOG_INFO, "two");
    EXPECT_TRUE(Contains(deep, "two"));
    EXPECT_EQ(0755u, ModeOf(m_dir / "x"));
    EXPECT_EQ(0755u, ModeOf(m_dir / "x/y"));
    EXPECT_EQ(0644u, ModeOf(deep));
    // The log must get its file modes without changing the mask of the process.
    EXPECT_EQ(022u, CurrentUmask());
  }
  {
    ScopedUmask mask(077);
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    log.Message("a.cpp", 1, OS_LOG_INFO, "opener");
    log.Setup(strict.c_str(), 1, nullptr, nullptr);
    log.Message("a.cpp", 3, OS_LOG_ERROR, "three");
    log.Flush();
    // The mask 077 takes the rights of group and others: 0777 becomes 0700 and 0666 becomes 0600.
    EXPECT_EQ(0700u, ModeOf(m_dir / "z"));
    EXPECT_EQ(0600u, ModeOf(strict));
    EXPECT_EQ(077u, CurrentUmask());
  }
}

// When the log file cannot be opened, the log goes on in a private file of
// its own: 0600, unguessable name, never a fixed shared name, never through
// a link.
TEST_F(LogTest, FallbackIsAPrivateFile) {
  std::string tmp = m_dir / "tmp";
  ASSERT_EQ(0, mkdir(tmp.c_str(), 0755));
  // Points the temporary folder into the test's own folder, where the fallback file is expected.
  ScopedEnv tmpdir("TMPDIR", tmp.c_str());
  ASSERT_EQ(0, mkdir(m_path.c_str(), 0755));  // a folder where the file should be
  COsLog log("drv", m_path.c_str(), 1, nullptr);
  log.Message("a.cpp", 1, OS_LOG_ERROR, "to the fallback");
  char fallback[512];
  // GetLogFile gives the name in use at the moment, which after the failed open is that of the
  // fallback.
  ASSERT_EQ(OS_STS_SUCCESS, log.GetLogFile(fallback, sizeof fallback));
  EXPECT_TRUE(std::regex_match(std::string(fallback), std::regex(tmp + R"(/vsq_\w{6}\.log)"))) << fallback;
  // 0600 whatever the umask, unlike a normal log file, whose mode follows it.
  EXPECT_EQ(0600u, ModeOf(fallback));
  EXPECT_TRUE(Contains(fallback, "to the fallback"));
  EXPECT_TRUE(Contains(fallback, "### ("));

  // Later lines go on there.
  log.Message("a.cpp", 2, OS_LOG_ERROR, "still there");
  EXPECT_TRUE(Contains(fallback, "still there"));

  // Swapped for a link: the link is not followed.
  std::string victim = m_dir / "victim";
  WriteFileText(victim, "untouched");
  // The name is freed and then taken by a link, while the log still remembers it as its file.
  ASSERT_EQ(0, unlink(fallback));
  ASSERT_EQ(0, symlink(victim.c_str(), fallback));
  log.Message("a.cpp", 3, OS_LOG_ERROR, "not through the link");
  EXPECT_EQ("untouched", ReadFileText(victim));
  char next[512];
  ASSERT_EQ(OS_STS_SUCCESS, log.GetLogFile(next, sizeof next));
  // The log leaves the name for good and starts another private file, and the line goes there
  // instead of being lost.
  EXPECT_NE(std::string(fallback), std::string(next));
  EXPECT_TRUE(Contains(next, "not through the link"));

  // Swapped for another user's file: not written either.
  if (geteuid() == 0) {
    // Only root can give a file to another user, so this part is left out for a normal user.
    ASSERT_EQ(0, unlink(next));
    WriteFileText(next, "theirs");
    ASSERT_EQ(0, chown(next, 65534, 65534));
    log.Message("a.cpp", 4, OS_LOG_ERROR, "not into their file");
    EXPECT_EQ("theirs", ReadFileText(next));
    char third[512];
    ASSERT_EQ(OS_STS_SUCCESS, log.GetLogFile(third, sizeof third));
    EXPECT_TRUE(Contains(third, "not into their file"));
  }
}

TEST_F(LogTest, ProgrammingErrorsAreEchoedOnStandardError) {
  {
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    testing::internal::CaptureStderr();
    log.Message("os/os_probe.cpp", 77, OS_LOG_PROGRAM, "bad %d thing", 5);
    std::string err = testing::internal::GetCapturedStderr();
    // The echo shows the format string as passed, with %d not filled in, and ends in CR LF.
    EXPECT_NE(std::string::npos, err.find("<os/os_probe.cpp> <77> <bad %d thing>\r\n")) << err;
  }
  {
    // Set before the log is made. It silences only the echo; the line still goes to the file with
    // its values filled in.
    ScopedEnv assertMode("VSQ_ASSERT", "1");
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    testing::internal::CaptureStderr();
    log.Message("os/os_probe.cpp", 78, OS_LOG_PROGRAM, "quiet %d thing", 5);
    EXPECT_EQ("", testing::internal::GetCapturedStderr());
    EXPECT_TRUE(Contains(m_path, "quiet 5 thing"));
  }
}

TEST_F(LogTest, NamesFromTheEnvironment) {
  std::string root = m_dir / "root";
  ASSERT_EQ(0, mkdir(root.c_str(), 0755));
  ScopedEnv variable("DRVTEST_LOGROOT", root.c_str());
  {
    // "@VAR@rest": the variable's value and rest, its extension replaced by
    // "_" and this module's file name.
    COsLog log("drv", "@DRVTEST_LOGROOT@/drv.txt", 1, nullptr);
    char path[512];
    ASSERT_EQ(OS_STS_SUCCESS, log.GetLogFile(path, sizeof path));
    EXPECT_EQ(root + "/drv_os_test_coslog.log", std::string(path));
    log.Message("a.cpp", 1, OS_LOG_INFO, "via the variable");
    EXPECT_TRUE(Contains(path, "via the variable"));
    char small[8];
    // A name that does not fit is refused and not cut, as is a missing buffer.
    EXPECT_EQ(OS_STS_BAD_ARGUMENT, log.GetLogFile(small, sizeof small));
    EXPECT_EQ(OS_STS_BAD_ARGUMENT, log.GetLogFile(nullptr, 0));
  }
  {
    // VSQ_LOGDIR moves a Setup's log into that folder under a time stamp.
    std::string logdir = m_dir / "logdir";
    ASSERT_EQ(0, mkdir(logdir.c_str(), 0755));
    ScopedEnv env("VSQ_LOGDIR", logdir.c_str());
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    // The variable redirects Setup, and the name passed here is not used: no such file appears.
    log.Setup((m_dir / "ignored.log").c_str(), 1, nullptr, nullptr);
    char path[512];
    ASSERT_EQ(OS_STS_SUCCESS, log.GetLogFile(path, sizeof path));
    EXPECT_TRUE(std::regex_match(std::string(path), std::regex(logdir + R"(/vsq_\d{17}\.log)"))) << path;
    log.Message("a.cpp", 1, OS_LOG_INFO, "into logdir");
    EXPECT_TRUE(Contains(path, "into logdir"));
    EXPECT_FALSE(FileExists(m_dir / "ignored.log"));
  }
  {
    // VSQ_DEBUGDIR: the first line starts a time-stamped file there.
    std::string debugdir = m_dir / "debug/dir";
    ScopedEnv env("VSQ_DEBUGDIR", debugdir.c_str());
    COsLog log("drv", m_path.c_str(), 1, nullptr);
    log.Message("a.cpp", 1, OS_LOG_INFO, "into debugdir");
    char path[512];
    ASSERT_EQ(OS_STS_SUCCESS, log.GetLogFile(path, sizeof path));
    EXPECT_TRUE(std::regex_match(std::string(path), std::regex(debugdir + R"(/\d{17}\.log)"))) << path;
    EXPECT_TRUE(Contains(path, "into debugdir"));
  }
}

TEST_F(LogTest, ModesStateAndHopeless) {
  COsLog log("drv", m_path.c_str(), 1 | 0x4 | 0x100 | 0x400 | 0x2000 | 0x4000, nullptr);
  EXPECT_TRUE(log.GetIsDump());
  EXPECT_TRUE(log.GetDebugFind());
  EXPECT_TRUE(log.GetIsMdns());
  EXPECT_TRUE(log.GetIsNetXfer());
  EXPECT_FALSE(log.IsFlushing());
  // The mode bits are taken out of the level and answered by their own methods. Only 0x4 stays in
  // it, until the first line is written.
  EXPECT_EQ(1 | 0x4, log.GetDebugLevel());
  log.SetNetXfer(false);
  EXPECT_FALSE(log.GetIsNetXfer());

  // Flush-every-line leaves the level at the first line that passes.
  log.Message("a.cpp", 1, OS_LOG_INFO, "first");
  // The first line that passes moves 0x4 out of the level and turns the flushing on.
  EXPECT_TRUE(log.IsFlushing());
  EXPECT_EQ(1, log.GetDebugLevel());

  // 9 is the state shown while no state variable is attached. Setup below attaches one, which also
  // makes GetIsTWAIN true.
  EXPECT_EQ(9, log.GetDsState());
  EXPECT_FALSE(log.GetIsTWAIN());
  int state = 0x1205;
  log.Setup(nullptr, 1, nullptr, &state);
  EXPECT_EQ(5, log.GetDsState());
  EXPECT_TRUE(log.GetIsTWAIN());
  log.SetDsState(7);
  // SetDsState writes through the caller's pointer and changes only the low part: 0x1205 becomes
  // 0x1207, and 0x1200 stays.
  EXPECT_EQ(0x1207, state);
  log.Message("a.cpp", 2, OS_LOG_INFO, "with a data source");
  std::vector<LogLine> body = Body(m_path);
  ASSERT_FALSE(body.empty());
  EXPECT_EQ(7, body.back().state);

  // SetHopeless returns the value it replaces, so this call gives 0 and the next one 1. In between
  // even errors are dropped.
  EXPECT_EQ(0, log.SetHopeless(1));
  log.Message("a.cpp", 3, OS_LOG_ERROR, "while hopeless");
  EXPECT_EQ(1, log.SetHopeless(0));
  EXPECT_FALSE(Contains(m_path, "while hopeless"));
  EXPECT_EQ(0, log.DisplayLength());  // no configuration store
}

TEST(LogWithoutFile, DropsEverythingUntilSetupNamesOne) {
  TempDir dir;
  std::string path = dir / "late.log";
  COsLog log("drv", nullptr, 1, nullptr);
  log.Message("a.cpp", 1, OS_LOG_ERROR, "nowhere");
  log.Setup(nullptr, 1, nullptr, nullptr);
  // The old value is already 1: a log without a file name counts as hopeless, and a Setup without
  // a name does not change that.
  EXPECT_EQ(1, log.SetHopeless(1));
  // A Setup that names a file ends the hopeless state, even though the call above has just set it
  // again.
  log.Setup(path.c_str(), 1, nullptr, nullptr);
  log.Message("a.cpp", 2, OS_LOG_ERROR, "somewhere");
  EXPECT_TRUE(Contains(path, "somewhere"));
  EXPECT_FALSE(Contains(path, "nowhere"));
}

TEST(LogTextWriters, ReportOverflowOnStandardError) {
  char buffer[8];
  testing::internal::CaptureStderr();
  EXPECT_EQ(3, LogSStrPrintf(buffer, sizeof buffer, "%s", "abc"));
  // The result is the length of the whole text, 3 + 3 = 6, and not that of the added part.
  EXPECT_EQ(6, LogSStrCatf(buffer, sizeof buffer, "%d", 123));
  // 6 + 3 characters and the terminator need 10 places of 8. The call returns -1 and leaves the
  // text in the buffer as it was.
  EXPECT_EQ(-1, LogSStrCat(buffer, sizeof buffer, "xyz"));
  EXPECT_STREQ("abc123", buffer);
  EXPECT_EQ(-1, LogSStrPrintf(buffer, sizeof buffer, "%s", "too long a text"));
  EXPECT_EQ(-1, LogSStrPrintf(nullptr, 0, "x"));
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("LogSStrCat failed...<xyz>"));
  // The failed print reports its format and not the finished text, which never fitted; the failed
  // append reports the text it was to add.
  EXPECT_NE(std::string::npos, err.find("LogSStrPrintf failed...<%s>"));
}
