// Playing sounds through the configured player, and the processes that
// hold files open.  No audio device exists here: the player is a script
// that records the arguments it was given.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_cosmem.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/support/support.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// The script leaves args.txt only when it runs, so a missing file proves that the player was not
// started.
class SoundTest : public cosfiletest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    m_player = Path("player.sh");
    m_args = Path("args.txt");
    // Puts each argument on a line of its own, so an argument split at a blank would show up as
    // two lines. The redirection replaces what an earlier run wrote.
    WriteFileText(m_player, "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + m_args + "'\n");
    chmod(m_player.c_str(), 0755);
  }
  // The string is kept in m_values first, so the pointer given to Set stays valid after a_template
  // is gone.
  void SetPlayer(const std::string& a_template) {
    m_values.push_back(std::make_shared<std::string>(a_template));
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_PLAYSOUND, m_values.back()->c_str());
  }
  std::string m_player;
  std::string m_args;
};

TEST_F(SoundTest, ConfiguredPlayerGetsThePathAsOneArgument) {
  // A name a shell would split and run pieces of.
  std::string sound = Path("my sound; `touch pwned` & it.wav");
  WriteFileText(sound, "RIFF");
  // The first character of a template is its separator. With '$' the first case splits into the
  // player, "--quiet" and the sound's path for %s. With '#' the '$' is plain text, so "a $b"
  // arrives as one argument, and the '%' of "50%" arrives as written.
  const struct {
    std::string pattern;
    std::string args;
  } cases[] = {
      {"$" + m_player + "$--quiet$%s", "--quiet\n" + sound + "\n"},
      {"#" + m_player + "#a $b#%s", "a $b\n" + sound + "\n"},
      {"$" + m_player + "$%s$50%", sound + "\n50%\n"},
  };
  for (const auto& c : cases) {
    // Without this, the file left by the case before could hide a player that did not run.
    unlink(m_args.c_str());
    SetPlayer(c.pattern);
    COsFile file;
    EXPECT_EQ(file.Sound(sound.c_str(), 0), OS_STS_SUCCESS) << c.pattern;
    ASSERT_TRUE(FileExists(m_args)) << c.pattern;
    EXPECT_EQ(ReadFileText(m_args), c.args) << c.pattern;
  }
  // A shell would run the touch in its working directory, so both the test's folder and the
  // current one are checked.
  EXPECT_FALSE(FileExists(Path("pwned")));
  EXPECT_FALSE(FileExists("pwned"));
}

TEST_F(SoundTest, RefusalsAndTheAuTwin) {
  std::string sound = Path("ding.wav");
  WriteFileText(sound, "RIFF");
  COsFile file;
  SetPlayer("$" + m_player + "$%s");
  EXPECT_EQ(file.Sound(Path("missing.wav").c_str(), 0), OS_STS_FILE_NOT_FOUND);
  // Six arguments are one too many.
  SetPlayer("$" + m_player + "$1$2$3$4$5$%s");
  EXPECT_EQ(file.Sound(sound.c_str(), 0), OS_STS_FAIL);
  // Covers both refusals above: neither the missing sound nor the argument list that is too long
  // started the player.
  EXPECT_FALSE(FileExists(m_args));
  // A ".au" file of the same name goes to the audio device, not the player
  // (a machine without a device plays nothing and still succeeds).
  SetPlayer("$" + m_player + "$%s");
  // Written only now, because once the twin exists ding.wav no longer reaches the player, which
  // the argument count above depends on.
  WriteFileText(Path("ding.au"), ".snd");
  EXPECT_EQ(file.Sound(sound.c_str(), 0), OS_STS_SUCCESS);
  EXPECT_FALSE(FileExists(m_args));
}

TEST_F(SoundTest, PlayerStillRunningAtTheTimeOutIsStopped) {
  std::string slow = Path("slow.sh");
  // With exec the sleep takes over the shell's process, so no separate child is left when the
  // player is stopped.
  WriteFileText(slow, "#!/bin/sh\nexec sleep 30\n");
  chmod(slow.c_str(), 0755);
  std::string sound = Path("long.wav");
  WriteFileText(sound, "RIFF");
  SetPlayer("$" + slow + "$%s");
  COsFile file;
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(file.Sound(sound.c_str(), 200), OS_STS_SUCCESS);
  // The bound lies below the script's 30 seconds, so passing means that Sound did not wait for the
  // sleep to end.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

class FilesInUseTest : public cosfiletest::FileTest {
 protected:
  void SetUp() override {
    FileTest::SetUp();
    struct stat root, here;
    // lsof is asked about the root file system only.
    if (stat("/", &root) != 0 || stat(m_dir.path().c_str(), &here) != 0 || root.st_dev != here.st_dev)
      GTEST_SKIP() << "the temporary folder is not on the root file system";
    if (access("/usr/bin/lsof", X_OK) != 0) GTEST_SKIP() << "lsof is not installed";
  }
  // Runs after a skipped SetUp too; m_held is then empty.
  void TearDown() override {
    for (int fd : m_held) close(fd);
    FileTest::TearDown();
  }
  // The test process itself holds the file open until TearDown. O_CLOEXEC keeps programs it starts
  // from inheriting the descriptor and counting as holders.
  std::string Hold(const std::string& a_name) {
    std::string path = Path(a_name);
    int fd = open(path.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    m_held.push_back(fd);
    return path;
  }
  // Takes the names by value to add the null that ends the list. The result ends at an empty
  // szCommand or at OS_FILESINUSE_ENTRIES, and is copied before it is freed.
  std::vector<OsFileAndProcess> Find(std::vector<const char*> a_names, bool a_blOnePerProcess) {
    a_names.push_back(nullptr);
    OsFileAndProcess* list = nullptr;
    EXPECT_EQ(COsFile::FilesInUse(a_names.data(), &list, a_blOnePerProcess), OS_STS_SUCCESS);
    std::vector<OsFileAndProcess> entries;
    for (unsigned i = 0; list && i < OS_FILESINUSE_ENTRIES && list[i].szCommand[0]; ++i) entries.push_back(list[i]);
    OsMemFree(list);
    return entries;
  }
  std::vector<int> m_held;
};

TEST_F(FilesInUseTest, ProcessHoldingATemporaryFileIsListed) {
  std::string a = Hold("held-a.tmp");
  std::string b = Hold("held-b.tmp");
  auto entries = Find({a.c_str(), b.c_str()}, false);
  int ours = 0;
  for (const auto& e : entries) {
    // Other processes may be listed as well, so only this process's entries are counted.
    if (e.u64Pid != (unsigned long long)getpid()) continue;
    ++ours;
    EXPECT_TRUE(strncmp(e.szMatch, a.c_str(), a.size()) == 0 || strncmp(e.szMatch, b.c_str(), b.size()) == 0)
        << e.szMatch;
    EXPECT_EQ(e.szDisplay[0], 0);
  }
  EXPECT_EQ(ours, 2);
  // Once per process with the flag.
  entries = Find({a.c_str(), b.c_str()}, true);
  ours = 0;
  for (const auto& e : entries) ours += e.u64Pid == (unsigned long long)getpid();
  // Two held files, but one entry for the process.
  EXPECT_EQ(ours, 1);
}

// One name, the common start of all 300 files, matches enough of them to reach the cap.
TEST_F(FilesInUseTest, ListIsSortedAndCappedAt255) {
  for (int i = 0; i < 300; ++i) Hold("many-" + std::to_string(i));
  std::string folder = m_dir.path() + "/many-";
  auto entries = Find({folder.c_str()}, false);
  ASSERT_EQ(entries.size(), 255u);
  for (size_t i = 1; i < entries.size(); ++i)
    EXPECT_LE(CompareOsFileAndProcess(&entries[i - 1], &entries[i]), 0);
}

TEST_F(FilesInUseTest, NamesThatMatchNothingAndBadArguments) {
  // lsof's header starts with this word; a name at the start of a line is
  // never a match.
  EXPECT_TRUE(Find({"COMMAND"}, false).empty());
  EXPECT_TRUE(Find({}, false).empty());
  OsFileAndProcess* list = nullptr;
  // A valid list, so that the null result pointer is the only bad argument in the second call.
  const char* names[] = {"x", nullptr};
  EXPECT_EQ(COsFile::FilesInUse(nullptr, &list, false), OS_STS_BAD_ARGUMENT);
  EXPECT_EQ(COsFile::FilesInUse(names, nullptr, false), OS_STS_BAD_ARGUMENT);
  EXPECT_EQ(COsFile::PressKey(13, false, false, false), OS_STS_FAIL);
  EXPECT_EQ(COsFile::Print("printer", "data", 4), OS_STS_SUCCESS);
}

}  // namespace
