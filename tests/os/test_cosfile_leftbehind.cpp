// What a writer killed at any instant leaves, and what the next start
// takes away: the replace-whole writer killed at each of its steps leaves
// the file with its old or its new text, and a temporary that the folder's
// sweep removes; a temporary a live writer holds (another process's, or
// this process's own) is never removed, however often the sweep runs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <dirent.h>

#include <string>
#include <vector>

#include "os/os_coscfgfiles.h"
#include "os/os_cosfile.h"
#include "tests/support/killed_writer.h"
#include "tests/support/platform_test.h"

namespace {

const testsupport::PlatformSetup kSetup = {"leftbehind", "leftbehind.log", 1, nullptr, true, false};

class LeftBehind : public testsupport::PlatformTest {
 protected:
  LeftBehind() : PlatformTest(kSetup) {}
  void SetUp() override {
    PlatformTest::SetUp();
    m_folder = m_dir / "data";
    ASSERT_EQ(0, mkdir(m_folder.c_str(), 0755));
  }
  // The names in the folder other than the given file's.
  std::vector<std::string> Others(const std::string& a_keep) const {
    std::vector<std::string> names;
    DIR* dir = opendir(m_folder.c_str());
    if (!dir) return names;
    while (struct dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != ".." && name != a_keep) names.push_back(name);
    }
    closedir(dir);
    return names;
  }
  std::string m_folder;
};

TEST_F(LeftBehind, AWriterKilledAtEachStepLeavesTheOldOrTheNewTextAndTheSweepTakesItsTemporary) {
  const std::string file = m_folder + "/counters.xml";
  const std::string oldText(5000, 'o'), newText(7000, 'n');
  auto write = [&] { oscfgfiles::WriteWholeFile(file.c_str(), newText, 0644, oscfgfiles::FolderSync::kYes); };
  testsupport::WriteFileText(file, oldText);
  const std::vector<std::string> steps = killedwriter::StepsOf(write);
  ASSERT_EQ((std::vector<std::string>{"replace: temporary made", "replace: written", "replace: renamed"}), steps);
  for (const auto& arrival : killedwriter::Arrivals(steps)) {
    SCOPED_TRACE(arrival.first);
    testsupport::WriteFileText(file, oldText);
    ASSERT_EQ(killedwriter::Outcome::kKilledAtStep, killedwriter::RunKilledAt(arrival.first, arrival.second, write));
    const std::string seen = testsupport::ReadFileText(file);
    EXPECT_TRUE(seen == oldText || seen == newText) << seen.size() << " bytes";
    if (arrival.first == "replace: renamed") {
      EXPECT_EQ(newText, seen);
    }
    OsFileSweepTemporaries(m_folder.c_str());
    EXPECT_EQ(std::vector<std::string>{}, Others("counters.xml")) << "left by the killed writer after the sweep";
    ASSERT_EQ(oscfgfiles::kWritten, oscfgfiles::WriteWholeFile(file.c_str(), "next", 0644));
    EXPECT_EQ("next", testsupport::ReadFileText(file));
  }
}

// A live writer's temporary, of another process: the sweep leaves it; once
// its writer has died, the next sweep takes it.
TEST_F(LeftBehind, TheSweepNeverTakesALiveWritersTemporary) {
  const std::string pattern = m_folder + "/" OS_FILE_TEMPORARY_PREFIX "XXXXXX";
  killedwriter::LiveHolder writer;
  ASSERT_TRUE(writer.Start([&] {
    std::string name = pattern;
    if (OsFileMakeHeldTemporary(&name[0], 0) >= 0) killedwriter::LiveHolder::HoldOn(name);
  }));
  const std::string held = writer.Said();
  ASSERT_FALSE(held.empty()) << "the other process made no temporary";
  // This process's own live temporary, held through another descriptor.
  std::string own = pattern;
  const int ownFd = OsFileMakeHeldTemporary(&own[0], 0);
  ASSERT_GE(ownFd, 0);
  for (int sweep = 0; sweep < 3; sweep++) EXPECT_EQ(0, OsFileSweepTemporaries(m_folder.c_str()));
  EXPECT_TRUE(testsupport::FileExists(held)) << "the live writer's temporary was removed";
  EXPECT_TRUE(testsupport::FileExists(own)) << "this process's live temporary was removed";
  EXPECT_TRUE(WIFSIGNALED(writer.Kill()));
  EXPECT_EQ(1, OsFileSweepTemporaries(m_folder.c_str()));
  EXPECT_FALSE(testsupport::FileExists(held)) << "the dead writer's temporary stayed";
  EXPECT_TRUE(testsupport::FileExists(own));
  close(ownFd);
  EXPECT_EQ(1, OsFileSweepTemporaries(m_folder.c_str()));
  EXPECT_EQ(std::vector<std::string>{}, Others(""));
}

// Only what is ours is taken: other names, folders, links and files of
// other patterns stay.
TEST_F(LeftBehind, TheSweepTakesOnlyUnheldFilesOfItsPatterns) {
  testsupport::WriteFileText(m_folder + "/.tmpABCDEF", "dead writer's");
  testsupport::WriteFileText(m_folder + "/.tmpABCDEFG", "not ours: longer");
  testsupport::WriteFileText(m_folder + "/data.tmpABCDEF", "not ours");
  testsupport::WriteFileText(m_dir / "outside", "kept");
  ASSERT_EQ(0, symlink((m_dir / "outside").c_str(), (m_folder + "/.tmpLINKED").c_str()));
  ASSERT_EQ(0, mkdir((m_folder + "/.tmpFOLDER").c_str(), 0755));
  EXPECT_EQ(1, OsFileSweepTemporaries(m_folder.c_str()));
  EXPECT_FALSE(testsupport::FileExists(m_folder + "/.tmpABCDEF"));
  for (const char* kept : {"/.tmpABCDEFG", "/data.tmpABCDEF", "/.tmpFOLDER"})
    EXPECT_TRUE(testsupport::FileExists(m_folder + kept)) << kept;
  struct stat st;
  EXPECT_EQ(0, lstat((m_folder + "/.tmpLINKED").c_str(), &st));
  EXPECT_EQ("kept", testsupport::ReadFileText(m_dir / "outside"));
  EXPECT_EQ(0, OsFileSweepTemporaries((m_dir / "missing").c_str()));
}

}  // namespace
