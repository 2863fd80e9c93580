// The log-directory manager: groups of runs kept, folders held by running
// processes kept, the rest removed; started and stopped with the body.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <memory>
#include <set>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_coscfgimpl.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "os/os_costhread.h"
#include "tests/os/test_coscfg_support.h"
#include "tests/support/support.h"

using testsupport::FileExists;
using testsupport::TempDir;

namespace {

const char kOwn[] = "log.20240101113000000000";
const char k1040[] = "log.20240101104000000000";
const char k1020[] = "log.20240101102000000000";
const char k1000[] = "log.20240101100000000000";

// The folder list lives in tracked memory: the allocator must exist.
class CosCfgLogDirs : public ::testing::Test {
 protected:
  TempDir m_dir;
  std::string m_runs = m_dir / "drv";
  std::unique_ptr<COsMem> m_mem{new COsMem(OS_MEM_METHOD_MALLOC, 1)};

  void SetUp() override {
    for (const char* name : {kOwn, k1040, k1020, k1000}) {
      testsupport::RunProgram({"mkdir", "-p", m_runs + "/" + name + "/sub"}, nullptr);
      testsupport::WriteFileText(m_runs + "/" + name + "/sub/drv.log", "x");
    }
  }

  std::set<std::string> Remaining() {
    std::vector<std::string> names = coscfgtest::FolderNames(m_runs);
    return std::set<std::string>(names.begin(), names.end());
  }

  // One pass for this run's folder, on this thread, as the manager's thread
  // would run it; returns the run lock.  A halt is asked for before the pass
  // begins.
  std::unique_ptr<COsFile> Pass(long a_lLogBackup, bool a_blHalt = false) {
    COsThread thread;
    if (a_blHalt) thread.SetCommand(OS_THREADCMD_HALT, false);
    COsFile* runLock = nullptr;
    COsCfgImpl::ManageLogDirectories((m_runs + "/" + kOwn).c_str(), a_lLogBackup, &thread, &runLock);
    return std::unique_ptr<COsFile>(runLock);
  }

  // Whether another open of a lock file finds it held.
  static bool Held(const std::string& a_path) {
    COsFile probe;
    return probe.Open(a_path.c_str(), OS_FILEOPEN_EXISTING, OS_FILEACCESS_READWRITE, OS_FILESHARE_EXCLUSIVE) ==
           OS_STS_FILE_IN_USE;
  }
};

}  // namespace

TEST_F(CosCfgLogDirs, KeepsTheNewestGroupsOfRuns) {
  struct {
    long backup;
    std::set<std::string> remaining;
  } cases[] = {
      {1, {kOwn}},                           // 10:40 is over half an hour older: a second group
      {0, {kOwn}},                           // zero or below keeps the newest group only
      {2, {kOwn, k1040, k1020}},             // 10:20 is within half an hour of 10:40; 10:00 is not
      {-1, {kOwn, k1040, k1020, k1000}},     // keeps everything
  };
  for (const auto& c : cases) {
    SetUp();
    std::unique_ptr<COsFile> runLock = Pass(c.backup);
    ASSERT_TRUE(runLock && runLock->IsOpen()) << "the run lock is taken in every case";
    std::set<std::string> remaining = Remaining();
    EXPECT_TRUE(Held(m_runs + "/" + kOwn + "/log.lock")) << c.backup;
    for (const std::string& name : c.remaining) EXPECT_TRUE(remaining.count(name)) << c.backup << " " << name;
    EXPECT_EQ(c.remaining.size(), remaining.size()) << c.backup;
    runLock.reset();
    EXPECT_FALSE(FileExists(m_runs + "/" + kOwn + "/log.lock")) << "the run lock goes with its object";
  }
}

TEST_F(CosCfgLogDirs, AFolderHeldByARunningProcessIsNeverRemoved) {
  // A lock held through another open file, as another process holds it.
  COsFile held;
  ASSERT_EQ(OS_STS_SUCCESS, held.Open((m_runs + "/" + k1000 + "/log.lock").c_str(), OS_FILEOPEN_ALWAYS,
                                      OS_FILEACCESS_READWRITE, OS_FILESHARE_EXCLUSIVE));
  // Not folders of runs: a plain file and a link to a folder elsewhere.
  testsupport::WriteFileText(m_runs + "/log.19990101000000000000", "plain");
  testsupport::RunProgram({"mkdir", "-p", m_dir / "elsewhere"}, nullptr);
  testsupport::WriteFileText(m_dir / "elsewhere/keep.txt", "keep");
  ASSERT_EQ(0, symlink((m_dir / "elsewhere").c_str(), (m_runs + "/log.19980101000000000000").c_str()));
  std::unique_ptr<COsFile> runLock = Pass(1);
  std::set<std::string> expected = {kOwn, k1000, "log.19990101000000000000", "log.19980101000000000000"};
  EXPECT_EQ(expected, Remaining());
  EXPECT_TRUE(FileExists(m_dir / "elsewhere/keep.txt"));
}

TEST_F(CosCfgLogDirs, AHaltedPassRemovesNothing) {
  std::unique_ptr<COsFile> runLock = Pass(1, true);
  EXPECT_EQ(4u, Remaining().size());
}

// The manager runs on its own thread from the body, and the run's lock
// lives as long as the body.
TEST_F(CosCfgLogDirs, StartedAndStoppedWithTheBody) {
  auto body = std::make_unique<COsCfgImpl>("drv", OS_CFG_ENTITY_DRIVER);
  snprintf(body->m_szLogDirectory, sizeof body->m_szLogDirectory, "%s/%s", m_runs.c_str(), kOwn);
  body->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGBACKUP, "1");
  body->StartLogDirectoryManager();
  // The pass runs by itself; a stop would halt it, so let it end first.
  for (int i = 0; i < 1000 && Remaining().size() > 1; ++i) usleep(10000);
  body->StopLogDirectoryManager();
  EXPECT_EQ(std::set<std::string>({kOwn}), Remaining());
  std::string lock = m_runs + "/" + kOwn + "/log.lock";
  EXPECT_TRUE(Held(lock)) << "held while the body lives";
  body.reset();
  EXPECT_FALSE(FileExists(lock));
}

// Files of a log folder whose paths do not fit (the run lock, the dump, the
// log file of the layout) are not made, and the log says so.
TEST(CosCfgLogFolderFiles, PathsThatDoNotFitAreLogged) {
  TempDir dir;
  std::unique_ptr<COsMem> mem(new COsMem(OS_MEM_METHOD_MALLOC, 1));
  std::string logFile = dir / "test.log";
  COsLog* saved = g_poslog;
  g_poslog = new COsLog("logdirs", logFile.c_str(), 0, nullptr);

  std::string folder = testsupport::MakeFolderOfLength(dir / "runs", 505);
  COsThread thread;
  COsFile* runLock = nullptr;
  COsCfgImpl::ManageLogDirectories(folder.c_str(), -1, &thread, &runLock);
  EXPECT_EQ(nullptr, runLock);
  EXPECT_TRUE(FileExists(folder));

  COsCfgImpl dumped("drv", OS_CFG_ENTITY_DRIVER);
  EXPECT_EQ(OS_STS_IO_ERROR, dumped.Dump(folder.c_str()));

  // An application's log folder just fits under this root; its log file does not.
  testsupport::ScopedEnv relocate("VSQ_SHGETFOLDERPATH", testsupport::MakeFolderOfLength(dir / "root", 458).c_str());
  testsupport::ScopedEnv overrideIni("VSQ_OVERRIDEINI", nullptr);
  COsCfgImpl app("scan", OS_CFG_ENTITY_APPLICATION);
  app.GetBrand();
  app.SetModulePath("/opt/velmora/m1/libscan.so");
  ASSERT_EQ(OS_STS_SUCCESS, app.ComputeDirectories());
  EXPECT_EQ(505u, strlen(app.m_szLogDirectory));

  delete g_poslog;
  g_poslog = saved;
  std::string text = testsupport::ReadFileText(logFile);
  EXPECT_NE(std::string::npos, text.find("run lock not made, the path does not fit")) << text;
  EXPECT_NE(std::string::npos, text.find("the dump's path does not fit")) << text;
  EXPECT_NE(std::string::npos, text.find(std::string("path does not fit...<") + app.m_szLogDirectory + "> <scan.log>"))
      << text;
}
