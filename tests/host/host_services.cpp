// The services start as a host meets it, through the exported symbols of
// libdrv.so alone: a services description whose unique name climbs out of
// the installation, or whose log file is a FIFO or a folder.  Each row runs
// in a child process of its own, in a fresh installation laid out as
// "make demo" lays it out, deep inside a private folder: the start must
// return (a child that hangs is killed and the row fails), and nothing may
// appear in the private folder outside the installation's root.
#include <dlfcn.h>
#include <ftw.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <ostream>
#include <string>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using StartFn = void (*)(const char*);
using StopFn = void (*)();

struct Row {
  const char* szName;
  const char* szDescription;  // "@LOG@" stands for the row's log file
  const char* szLogFile;      // "fifo", "folder" or "" (none)
  bool blStarts;              // the start creates its objects
  const char* szFifo;         // a FIFO planted there (below the root) first
  const char* szCaller;       // the caller of an interface open before the start
};

const Row kRows[] = {
    {"utility climbing out", "<uniquename>../../../../../../esc-uniq</uniquename><entity>utility</entity>", "",
     false},
    {"driver climbing out", "<uniquename>../../../../../../esc-drv</uniquename><entity>driver</entity>", "", false},
    {"application climbing out", "<uniquename>../../../esc-app</uniquename><entity>application</entity>", "", false},
    {"utility named dot-dot", "<uniquename>..</uniquename><entity>utility</entity>", "", false},
    {"utility with a slash", "<uniquename>tool/x</uniquename><entity>utility</entity>", "", false},
    {"utility", "<uniquename>tool</uniquename><entity>utility</entity>", "", true},
    {"driver logging to a FIFO", "<uniquename>drv</uniquename><entity>driver</entity><logfile>@LOG@</logfile>",
     "fifo", true},
    {"driver logging to a folder", "<uniquename>drv</uniquename><entity>driver</entity><logfile>@LOG@</logfile>",
     "folder", true},
    {"application logging to a FIFO", "<uniquename>app</uniquename><entity>application</entity><logfile>@LOG@</logfile>",
     "fifo", true},
    {"driver with a FIFO as its const.ini", "<uniquename>drv</uniquename><entity>driver</entity>", "", true,
     "var/velmora/m1/drv/const.ini"},
    {"interface open with a FIFO as the caller's const.ini", "<uniquename>drv</uniquename><entity>driver</entity>", "",
     true, "var/velmora/m1/scanapp/const.ini", "scanapp"},
};

void PrintTo(const Row& a_row, std::ostream* a_pos) { *a_pos << a_row.szName; }

// Every entry below a folder (links not followed) with its kind and size,
// leaving out the installation's root.
std::map<std::string, std::string> s_entries;
std::string s_skip;

int Collect(const char* a_szPath, const struct stat* a_pst, int, struct FTW*) {
  const std::string path = a_szPath;
  if (path == s_skip || path.compare(0, s_skip.size() + 1, s_skip + "/") == 0) return 0;
  const char kind = S_ISDIR(a_pst->st_mode) ? 'd' : S_ISFIFO(a_pst->st_mode) ? 'p' : S_ISLNK(a_pst->st_mode) ? 'l' : 'f';
  s_entries[path] = std::string(1, kind) + " " + std::to_string(S_ISREG(a_pst->st_mode) ? a_pst->st_size : 0);
  return 0;
}

std::map<std::string, std::string> Snapshot(const std::string& a_folder, const std::string& a_skip) {
  s_entries.clear();
  s_skip = a_skip;
  nftw(a_folder.c_str(), Collect, 16, FTW_PHYS);
  return s_entries;
}

std::string Describe(const std::map<std::string, std::string>& a_before,
                     const std::map<std::string, std::string>& a_after) {
  std::string text;
  for (const auto& entry : a_after)
    if (!a_before.count(entry.first) || a_before.at(entry.first) != entry.second)
      text += "  made or changed: " + entry.first + " (" + entry.second + ")\n";
  for (const auto& entry : a_before)
    if (!a_after.count(entry.first)) text += "  gone: " + entry.first + "\n";
  return text;
}

// The child's part: the host points the description at its text and starts
// and stops the services.  Its exit status: 0 done, 2 the library or its
// symbols missing.
int StartAndStop(const std::string& a_library, const std::string& a_description, const char* a_szCaller) {
  void* library = dlopen(a_library.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!library) return 2;
  auto start = reinterpret_cast<StartFn>(dlsym(library, "OsServicesStart"));
  auto stop = reinterpret_cast<StopFn>(dlsym(library, "OsServicesStop"));
  auto description = reinterpret_cast<const char**>(dlsym(library, "g_szOsXml"));
  auto open = reinterpret_cast<void (*)(const char*, bool)>(dlsym(library, "OsServicesProcessInterfaceOpen"));
  if (!start || !stop || !description || !open) return 2;
  *description = a_description.c_str();
  const auto begun = std::chrono::steady_clock::now();
  if (a_szCaller) {
    const std::string task = std::string("<task bytes='00000000000000000000' id='00000000000000000001' "
                                         "reply='00000000000000000000'><interfaceopen><callername>") +
                             a_szCaller + "</callername></interfaceopen></task>";
    open(task.c_str(), false);
  }
  start(nullptr);
  const long long ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - begun).count();
  printf("OsServicesStart returned after %lld ms\n", ms);
  fflush(stdout);
  stop();
  return 0;
}

class ServicesStartRow : public ::testing::TestWithParam<Row> {};

TEST_P(ServicesStartRow, ReturnsAndMakesNothingOutsideTheInstallation) {
  const Row& row = GetParam();
  testsupport::TempDir base;
  // Deep enough that any climb of the rows still lands inside the private
  // folder, where the snapshot sees it.
  const std::string deep = base / "d1/d2/d3/d4/d5/d6/d7/d8";
  ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", deep + "/root"}, nullptr));
  const std::string root = deep + "/root";
  hostroad::Host host(root, "m1", {false, false});
  ASSERT_NO_FATAL_FAILURE(host.Install());
  // The log's private fall-back file goes to the temporary folder.
  ASSERT_EQ(0, mkdir((root + "/tmp").c_str(), 0700));
  testsupport::ScopedEnv tmp("TMPDIR", (root + "/tmp").c_str());
  testsupport::ScopedEnv inherited("VSQ_OSSERVICESARGUMENTS", nullptr);

  std::string description = std::string("<arguments>") + row.szDescription + "<loglevel>1</loglevel></arguments>";
  const std::string log = root + "/named.log";
  if (std::string(row.szLogFile) == "fifo") {
    ASSERT_EQ(0, mkfifo(log.c_str(), 0600));
  }
  if (std::string(row.szLogFile) == "folder") {
    ASSERT_EQ(0, mkdir(log.c_str(), 0755));
  }
  const size_t at = description.find("@LOG@");
  if (at != std::string::npos) description.replace(at, 5, log);

  if (row.szFifo) {
    const std::string fifo = root + "/" + row.szFifo;
    ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", fifo.substr(0, fifo.rfind('/'))}, nullptr));
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  }

  const auto before = Snapshot(base.path(), root);
  fflush(stdout);
  const pid_t child = fork();
  ASSERT_NE(-1, child);
  if (child == 0) _exit(StartAndStop(root + "/opt/velmora/m1/libdrv.so", description, row.szCaller));
  int status = 0;
  bool ended = false;
  // A generous bound: a start that waits on a FIFO never returns at all.
  for (int waited = 0; waited < 60000 && !ended; waited += 10) {
    ended = waitpid(child, &status, WNOHANG) == child;
    if (!ended) usleep(10000);
  }
  if (!ended) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  ASSERT_TRUE(ended) << row.szName << ": the services start did not return within 60 s";
  ASSERT_TRUE(WIFEXITED(status)) << row.szName << ": the host ended by signal " << WTERMSIG(status);
  ASSERT_EQ(0, WEXITSTATUS(status)) << row.szName << ": the library or its exports are missing";
  const auto after = Snapshot(base.path(), root);
  EXPECT_EQ(before, after) << row.szName << ": outside the installation's root\n" << Describe(before, after);

  struct stat sb;
  if (std::string(row.szLogFile) == "fifo") {
    ASSERT_EQ(0, lstat(log.c_str(), &sb));
    EXPECT_TRUE(S_ISFIFO(sb.st_mode)) << "the FIFO stays as it was";
  }
  if (std::string(row.szLogFile) == "folder") {
    ASSERT_EQ(0, lstat(log.c_str(), &sb));
    EXPECT_TRUE(S_ISDIR(sb.st_mode)) << "the folder stays as it was";
  }
  if (row.szFifo) {
    ASSERT_EQ(0, lstat((root + "/" + row.szFifo).c_str(), &sb));
    EXPECT_TRUE(S_ISFIFO(sb.st_mode)) << "the FIFO stays as it was";
  }
  // A start that went ahead logged inside the installation; a refused one
  // made nothing at all.
  std::string logs;
  if (testsupport::FileExists(root + "/var"))
    testsupport::RunProgram({"find", root + "/var", "-name", "*.log", "-type", "f"}, &logs);
  if (row.blStarts) {
    EXPECT_NE("", logs) << row.szName << ": no log file in the layout";
  } else {
    EXPECT_FALSE(testsupport::FileExists(root + "/var")) << row.szName << ": the refused start made\n" << logs;
  }
}

INSTANTIATE_TEST_SUITE_P(Rows, ServicesStartRow, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<Row>& a_info) {
                           std::string name;
                           for (const char* p = a_info.param.szName; *p; ++p)
                             name += isalnum((unsigned char)*p) ? *p : '_';
                           return name;
                         });

}  // namespace
