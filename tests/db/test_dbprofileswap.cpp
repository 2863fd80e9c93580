// What an import that died leaves beside the user profile folder, put right
// by the next start: every state its steps can leave (a backup beside no
// folder, beside one a save made empty, beside one that holds profiles of
// its own; a backup the new folder had replaced; a staging folder) and what
// the list's load makes of it.  An import through the two renames killed
// between them: the next start lists every profile as before the import,
// and the next import keeps what its package says.  And a start in
// another process never repairs across an import under way: it waits for
// the import's lock, seen as an event, not after a sleep.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "db/db_dbprofileswap.h"
#include "os/os_cosfile_steps.h"
#include "tests/db/test_dbprofile_support.h"
#include "tests/support/killed_writer.h"

namespace {

namespace fs = std::filesystem;
using dbprofiletest::ProfileListTest;
using dbprofiletest::ProfileText;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

class ProfileSwap : public ProfileListTest {
 protected:
  void SetUp() override {
    ProfileListTest::SetUp();
    WithDictionary();
  }
  std::string Staging() { return m_user + ".import"; }
  std::string Backup() { return m_user + ".backup"; }
  std::string Lock() { return m_user + ".lock"; }
  std::string Package() { return m_dir / "profiles.pkg"; }

  void Folder(const std::string& a_folder, const std::vector<std::string>& a_names) {
    fs::create_directories(a_folder);
    for (const std::string& name : a_names)
      WriteFileText(a_folder + "/" + name + ".profile", ProfileText(name, name, ""));
  }

  // The names of the user's profiles the report lists, sorted.
  static std::vector<std::string> Listed(CDbProfileListImpl* a_plist) {
    const std::string report = a_plist->ReportProfileList();
    const std::string standard = a_plist->GetDatabaseResourceProfile()->GetName();
    static const std::regex kValue("<value><!\\[CDATA\\[([^\\]]*)\\]\\]></value>");
    std::vector<std::string> names;
    for (std::sregex_iterator it(report.begin(), report.end(), kValue), end; it != end; ++it)
      if ((*it)[1] != standard) names.push_back((*it)[1]);
    std::sort(names.begin(), names.end());
    return names;
  }

  // The folders beside the user folder that a backup was moved aside to.
  std::vector<std::string> Aside() {
    std::vector<std::string> found;
    for (const auto& entry : fs::directory_iterator(m_dir / "user")) {
      const std::string name = entry.path().filename().string();
      if (std::regex_match(name, std::regex("profiles\\.backup\\.[0-9]{17}"))) found.push_back(entry.path().string());
    }
    return found;
  }

  // IMP1 exported, KEEPME made afterwards.
  void Exported() {
    Folder(m_user, {"IMP1"});
    {
      CDbProfileListImpl list(m_database.get(), 64);
      ASSERT_EQ(DB_STS_SUCCESS, list.Load(false));
      ASSERT_EQ(DB_STS_SUCCESS, list.Export(Package().c_str(), nullptr, 0));
    }
    Folder(m_user, {"KEEPME"});
  }
};

// Each row: the state a death left (the stage the lock file tells, which
// folders stand and what they hold), and what the next start lists and
// keeps.
TEST_F(ProfileSwap, TheNextStartPutsRightWhatADeadImportLeft) {
  enum class User { Missing, Empty, EmptyFolders, Own, New };
  struct Row {
    const char* szState;
    const char* szStage;  // the lock file's content; null: no lock file
    User user;
    bool blBackup;        // holding IMP1 and KEEPME
    bool blStaging;       // holding IMP1
    std::vector<std::string> listed;
    bool blAside;
  } rows[] = {
      {"killed after the user folder became the backup", "1", User::Missing, true, true, {"IMP1", "KEEPME"}, false},
      {"the same, no lock file", nullptr, User::Missing, true, false, {"IMP1", "KEEPME"}, false},
      {"a save made the folder again", "1", User::Empty, true, false, {"IMP1", "KEEPME"}, false},
      {"a save made its graphics folder", "1", User::EmptyFolders, true, false, {"IMP1", "KEEPME"}, false},
      {"a profile saved beside the backup", "1", User::Own, true, false, {"Fresh"}, true},
      {"killed before the staging folder went into place", "2", User::Missing, true, true, {"IMP1", "KEEPME"},
       false},
      {"killed once the staging folder was in place", "2", User::New, true, false, {"IMP1"}, false},
      {"a staging folder alone", "0", User::New, false, true, {"IMP1"}, false},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.szState);
    for (const std::string& folder : {m_user, Staging(), Backup(), Lock()}) fs::remove_all(folder);
    for (const std::string& aside : Aside()) fs::remove_all(aside);
    if (row.szStage) WriteFileText(Lock(), row.szStage);
    if (row.blBackup) Folder(Backup(), {"IMP1", "KEEPME"});
    if (row.blStaging) Folder(Staging(), {"IMP1"});
    if (row.user == User::Empty) fs::create_directories(m_user);
    if (row.user == User::EmptyFolders) fs::create_directories(m_user + "/graphics");
    if (row.user == User::Own) Folder(m_user, {"Fresh"});
    if (row.user == User::New) Folder(m_user, {"IMP1"});
    CDbProfileListImpl* list = LoadList();
    EXPECT_EQ(row.listed, Listed(list));
    EXPECT_FALSE(FileExists(Backup()));
    EXPECT_FALSE(FileExists(Staging()));
    const std::vector<std::string> aside = Aside();
    if (row.blAside) {
      // Never deleted: the profiles the backup held are kept aside whole.
      ASSERT_EQ(1u, aside.size());
      EXPECT_EQ(ProfileText("KEEPME", "KEEPME", ""), ReadFileText(aside[0] + "/KEEPME.profile"));
      EXPECT_TRUE(Logged("profiles of an import that did not finish kept aside, the user's folder holds others...<" +
                         aside[0] + ">"));
    } else {
      EXPECT_TRUE(aside.empty());
    }
  }
}

// The two renames, the exchange refused: killed once the user folder is
// the backup, the next start lists what the user had, and the next import
// of what the user has now keeps it all.
TEST_F(ProfileSwap, AnImportKilledBetweenItsRenamesLosesNoProfile) {
  ASSERT_NO_FATAL_FAILURE(Exported());
  CDbProfileListImpl* list = LoadList();
  ASSERT_EQ(killedwriter::Outcome::kKilledAtStep,
            killedwriter::RunKilledAt(
                "import: user folder to backup", 1, [&] { list->Import(Package().c_str(), false, nullptr); },
                "import: exchange"));
  EXPECT_FALSE(FileExists(m_user)) << "the kill came elsewhere";
  EXPECT_TRUE(FileExists(Backup()));
  list = LoadList();
  EXPECT_EQ((std::vector<std::string>{"IMP1", "KEEPME"}), Listed(list));
  const std::string again = m_dir / "again.pkg";
  ASSERT_EQ(DB_STS_SUCCESS, list->Export(again.c_str(), nullptr, 0));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(again.c_str(), false, nullptr));
  EXPECT_EQ((std::vector<std::string>{"IMP1", "KEEPME"}), Listed(list));
  ASSERT_EQ(DB_STS_SUCCESS, list->Import(Package().c_str(), false, nullptr));
  EXPECT_EQ((std::vector<std::string>{"IMP1"}), Listed(list));
  for (const std::string& left : {Staging(), Backup()}) EXPECT_FALSE(FileExists(left)) << left;
}

// A start in another process meets a backup beside no user folder while an
// import holds its lock (between its two renames): it waits, and once the
// import has put its folder in place and let go, it finds the import's
// profiles and repairs nothing.  Had it brought the backup back, the
// import's second rename would have failed.
int g_iWaitingFd = -1;
unsigned long TellWaiting(const char* a_szStep, unsigned long a_u64Bytes) {
  if (strcmp(a_szStep, "import lock: waiting") == 0 && write(g_iWaitingFd, "w", 1) != 1) _exit(3);
  return a_u64Bytes;
}

TEST_F(ProfileSwap, AStartNeverRepairsAcrossAnImportUnderWay) {
  fs::remove_all(m_user);
  Folder(Backup(), {"IMP1", "KEEPME"});
  Folder(Staging(), {"IMP1"});
  int held[2], release[2], waiting[2], listed[2];
  for (int* fds : {held, release, waiting, listed}) ASSERT_EQ(0, pipe2(fds, O_CLOEXEC));
  // The import under way: its lock held, its stage between the renames.
  const pid_t importer = fork();
  ASSERT_GE(importer, 0);
  if (importer == 0) {
    close(release[1]);
    DbProfileSwapPaths paths;
    DbProfileSwapLock lock;
    if (!DbProfileSwapPathsOf(m_user.c_str(), &paths) || !lock.Take(paths, 0) ||
        !lock.Mark(DbProfileSwapLock::kReplacing) || write(held[1], "h", 1) != 1)
      _exit(1);
    char byte;
    while (read(release[0], &byte, 1) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(held[1]);
  char byte = 0;
  ASSERT_EQ(1, read(held[0], &byte, 1)) << "the import took no lock";
  const pid_t starter = fork();
  ASSERT_GE(starter, 0);
  if (starter == 0) {
    close(release[1]);
    g_iWaitingFd = waiting[1];
    OsFileSetStepHook(&TellWaiting);
    CDbProfileListImpl list(m_database.get(), 64);
    const bool loaded = list.Load(false) == DB_STS_SUCCESS;
    const std::string names = loaded ? testing::PrintToString(Listed(&list)) : "no list";
    _exit(write(listed[1], names.data(), names.size()) == (ssize_t)names.size() ? 0 : 2);
  }
  close(listed[1]);
  close(waiting[1]);
  ASSERT_EQ(1, read(waiting[0], &byte, 1)) << "the start did not wait for the import";
  EXPECT_FALSE(FileExists(m_user)) << "the start repaired across the import";
  // The import ends as its two renames end, then lets go.
  ASSERT_EQ(0, rename(Staging().c_str(), m_user.c_str())) << errno;
  ASSERT_EQ(0, rename(Backup().c_str(), Staging().c_str()));
  fs::remove_all(Staging());
  close(release[1]);
  EXPECT_EQ(0, killedwriter::detail::WaitFor(importer));
  const std::string names = killedwriter::detail::ReadToEnd(listed[0]);
  EXPECT_EQ(0, killedwriter::detail::WaitFor(starter));
  EXPECT_EQ(testing::PrintToString(std::vector<std::string>{"IMP1"}), names);
  EXPECT_FALSE(FileExists(Backup()));
  EXPECT_TRUE(Aside().empty());
  for (int* fds : {held, release, waiting, listed}) close(fds[0]);
}

}  // namespace
