// Names from outside that are meant as one folder of a path, as a host
// hands them to libdrv.so through its exported symbols alone: every road
// where such a name becomes a path component, with every name that the
// path joiner would turn into another path than the one it says (a
// backslash, which it takes for a separator; a drive letter, which it
// drops), and a serial number beginning with '.', whose folder the device
// list skips.  Each row runs in a child process (the platform services
// start once per process) in a fresh installation laid out deep inside a
// private folder, so that a climb still lands where a snapshot sees it.
//
// The roads:
//   - the serial number of every DataEntry command that takes one, on an
//     open data session that holds two devices with their counts: the task
//     is answered fail, writes one error line, and the layout (the logs
//     left out) is the same before and after;
//   - the caller name of the first interfaceopen through DriverEntry and
//     through DataEntry, the caller name of OsServicesProcessInterfaceOpen,
//     and the unique name of OsServicesStart: these start the services, so
//     the layout is held against a run of the same road with a name that
//     every check refused already (markup): the same entries, the same
//     answer and as many error lines, the process's own log files left out;
//     another process's log and other devices' counts laid out before are
//     unchanged.
// For every row nothing appears outside the installation's root.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Status;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

const char kModel[] = "simduplex";
// Refused by every check before the joiner's rule was added: it holds markup.
const char kRefusedBefore[] = "a&amp;b";
const char* const kNames[] = {"a\\b", "..\\..\\x", "Q:x", "C:", "a\\..\\REAL1", ".hid"};

// ---------------------------------------------------------------------------
// What a row leaves behind.

// The process's own log files: their names carry the time of the run.
bool IsOwnLog(const std::string& a_name) {
  return a_name.compare(0, 4, "log.") == 0 || (a_name.size() > 4 && a_name.compare(a_name.size() - 4, 4, ".log") == 0);
}

// Every entry below the folder by its path relative to it, with its kind
// and, with contents, a regular file's text (the folder's own path in it
// written as "{root}").  The installation and the process's own log files
// are left out, and so is a folder given to skip.
std::map<std::string, std::string> Snapshot(const std::string& a_folder, bool a_blContents,
                                            const std::string& a_skip = "") {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code error;
  fs::recursive_directory_iterator it(a_folder, fs::directory_options::none, error), end;
  for (; !error && it != end; it.increment(error)) {
    const std::string path = it->path().string();
    const std::string relative = path.substr(a_folder.size());
    const fs::file_status status = it->symlink_status();
    const std::string name = it->path().filename().string();
    // The replies the host keeps are read back there by xmllint.
    const bool reply = name.compare(0, 5, "reply") == 0 && relative.find('/', 1) == std::string::npos;
    if (path == a_skip || relative == "/opt" || IsOwnLog(name) || reply) {
      if (fs::is_directory(status)) it.disable_recursion_pending();
      continue;
    }
    std::string entry = fs::is_symlink(status) ? "link" : fs::is_directory(status) ? "folder" : "file";
    if (a_blContents && entry == "file") {
      std::string text = ReadFileText(path);
      for (size_t at; (at = text.find(a_folder)) != std::string::npos;) text.replace(at, a_folder.size(), "{root}");
      entry += ": " + text;
    }
    entries[relative] = entry;
  }
  EXPECT_FALSE(error) << a_folder << ": " << error.message();
  return entries;
}

std::string Differences(const std::map<std::string, std::string>& a_before,
                        const std::map<std::string, std::string>& a_after) {
  std::string text;
  for (const auto& entry : a_after)
    if (!a_before.count(entry.first) || a_before.at(entry.first) != entry.second)
      text += "  made or changed: " + entry.first + " (" + entry.second.substr(0, 80) + ")\n";
  for (const auto& entry : a_before)
    if (!a_after.count(entry.first)) text += "  gone: " + entry.first + "\n";
  return text;
}

// The error-level lines of every log below the root ("VE" error, "VA"
// programming error): no other file holds lines of that form.
std::vector<std::string> ErrorLines(const std::string& a_root) {
  namespace fs = std::filesystem;
  std::vector<std::string> lines;
  static const std::regex kLevel(" T\\d+ S\\d+ V[EA] (.*)$");
  std::error_code error;
  if (!fs::exists(a_root + "/var")) return lines;
  for (fs::recursive_directory_iterator it(a_root + "/var", error), end; !error && it != end; it.increment(error)) {
    if (!it->is_regular_file()) continue;
    std::istringstream text(ReadFileText(it->path().string()));
    for (std::string line; std::getline(text, line);) {
      // The log's lines end with a carriage return and a line feed.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::smatch match;
      if (std::regex_search(line, match, kLevel)) lines.push_back(match[1].str());
    }
  }
  return lines;
}

std::vector<std::string> Lines(const std::string& a_file) {
  std::vector<std::string> lines;
  std::istringstream text(ReadFileText(a_file));
  for (std::string line; std::getline(text, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// ---------------------------------------------------------------------------
// The roads.

enum class Kind { Serial, Start };

struct Road {
  const char* szName;
  Kind ekind;
  // A serial road's task, with '@' for the serial number; a start road's
  // way of handing the name to the library.
  const char* szTask;
};

const Road kRoads[] = {
    {"setaccumulators", Kind::Serial,
     "<setaccumulators><serialnumber>@</serialnumber><accumulators><multifeedcount>7</multifeedcount>"
     "<paperjamcount>7</paperjamcount></accumulators></setaccumulators>"},
    {"manageget", Kind::Serial,
     "<manageget><id>historyforserialnumber</id><serialnumber>@</serialnumber><filename>{root}/h.xml</filename>"
     "</manageget>"},
    {"manageclear", Kind::Serial,
     "<manageclear><id>historyforserialnumber</id><serialnumber>@</serialnumber></manageclear>"},
    {"DriverEntry_interfaceopen", Kind::Start, "driver"},
    {"DataEntry_interfaceopen", Kind::Start, "data"},
    {"OsServicesProcessInterfaceOpen", Kind::Start, "processinterfaceopen"},
    {"OsServicesStart_uniquename", Kind::Start, "uniquename"},
};

void PrintTo(const Road& a_road, std::ostream* a_pos) { *a_pos << a_road.szName; }

std::string WithName(std::string a_text, const std::string& a_name, const std::string& a_root) {
  a_text.replace(a_text.find('@'), 1, a_name);
  for (size_t at; (at = a_text.find("{root}")) != std::string::npos;) a_text.replace(at, 6, a_root);
  return a_text;
}

// The layout of one row: the root deep inside a private folder, and a
// folder beside it for what the row's child reports.
struct Layout {
  testsupport::TempDir base;
  testsupport::TempDir reports;
  std::string root;

  Layout() {
    const std::string deep = base / "d1/d2/d3/d4/d5/d6/d7/d8";
    EXPECT_EQ(0, testsupport::RunProgram({"mkdir", "-p", deep + "/root"}, nullptr));
    root = deep + "/root";
  }
};

// Runs the child's part with its standard error in the reports folder; the
// child's exit status tells whether it had failures of its own.
void RunChild(const Layout& a_layout, const std::function<void()>& a_part) {
  hostroad::RunInChildAt(a_layout.root, [&](const std::string& a_root) {
    const int err = open((a_layout.reports / "stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err >= 0) dup2(err, 2);
    // A name a road might take relative to the working folder lands here.
    if (chdir(a_root.c_str()) != 0) _exit(3);
    // The log's private fall-back file goes to the temporary folder.
    mkdir((a_root + "/tmp").c_str(), 0700);
    setenv("TMPDIR", (a_root + "/tmp").c_str(), 1);
    unsetenv("VSQ_OSSERVICESARGUMENTS");
    a_part();
  });
}

// A serial road: a data session holding two devices, REAL1 and x, with
// their counts; the task with the name is answered fail with one error
// line, and nothing in the layout changes.
void RunSerialRow(const Road& a_road, const std::string& a_name) {
  Layout layout;
  const auto outsideBefore = Snapshot(layout.base.path(), false, layout.root);
  RunChild(layout, [&] {
    hostroad::HostOptions options;
    options.blComponent = false;
    options.blDataEntry = true;
    hostroad::Host host(layout.root, kModel, options);
    ASSERT_NO_FATAL_FAILURE(host.Install());
    ASSERT_NO_FATAL_FAILURE(host.Load());
    ASSERT_EQ("success", Status(host.Data("<interfaceopen><callername>tool</callername></interfaceopen>")));
    for (const char* device : {"REAL1", "x"}) {
      const std::string set = host.Data(std::string("<setaccumulators><serialnumber>") + device +
                                        "</serialnumber><accumulators><multifeedcount>3</multifeedcount>"
                                        "<paperjamcount>2</paperjamcount><othererrorcount>1</othererrorcount>"
                                        "</accumulators></setaccumulators>");
      ASSERT_EQ("success", Status(set)) << set;
    }
    const auto before = Snapshot(layout.root, true);
    const auto errorsBefore = ErrorLines(layout.root);
    const std::string reply = host.Data(WithName(a_road.szTask, a_name, layout.root));
    EXPECT_EQ("fail", Status(reply)) << reply;
    // The refusal's own line; a command whose dispatch fails also gets
    // the dispatcher's line, as the design asks.
    std::multiset<std::string> earlier(errorsBefore.begin(), errorsBefore.end());
    std::vector<std::string> errors;
    const std::string dispatch = "DispatchLoadAndDispatch failed...";
    for (const std::string& line : ErrorLines(layout.root)) {
      auto seen = earlier.find(line);
      if (seen != earlier.end())
        earlier.erase(seen);
      else if (line.compare(0, dispatch.size(), dispatch) != 0)
        errors.push_back(line);
    }
    EXPECT_EQ("", Differences(before, Snapshot(layout.root, true))) << "the refused task changed the layout";
    ASSERT_EQ(1u, errors.size()) << "one error line for the refusal";
    EXPECT_NE(std::string::npos, errors[0].find("no device folder")) << errors[0];
    host.CheckReplies();
  });
  EXPECT_EQ("", Differences(outsideBefore, Snapshot(layout.base.path(), false, layout.root)))
      << "made outside the installation's root";
}

// A start road's child: the name handed to the library the road's way;
// the answer, when the road has one, goes into the reports folder.
void DriveStart(const Road& a_road, const Layout& a_layout, const std::string& a_name) {
  const std::string road = a_road.szTask;
  hostroad::HostOptions options;
  options.blComponent = false;
  options.blDataEntry = road == "data";
  hostroad::Host host(a_layout.root, kModel, options);
  ASSERT_NO_FATAL_FAILURE(host.Install());
  if (road == "driver" || road == "data") {
    ASSERT_NO_FATAL_FAILURE(host.Load());
    const std::string open = "<interfaceopen><callername>" + a_name +
                             "</callername><simulate><simulation>on"
                             "</simulation><simmodel>" +
                             std::string(kModel) + "</simmodel></simulate></interfaceopen>";
    const std::string reply = road == "driver" ? host.Driver(open) : host.Data(open);
    WriteFileText(a_layout.reports / "answer", Status(reply));
    // A refused open has closed again; one that was taken is closed here.
    if (Status(reply) == "success")
      road == "driver" ? host.Driver("<interfaceclose/>") : host.Data("<interfaceclose/>");
    host.CheckReplies();
    return;
  }
  void* library = dlopen((a_layout.root + "/opt/velmora/" + kModel + "/libdrv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(nullptr, library) << dlerror();
  auto start = reinterpret_cast<void (*)(const char*)>(dlsym(library, "OsServicesStart"));
  auto stop = reinterpret_cast<void (*)()>(dlsym(library, "OsServicesStop"));
  auto description = reinterpret_cast<const char**>(dlsym(library, "g_szOsXml"));
  auto processOpen = reinterpret_cast<void (*)(const char*, bool)>(dlsym(library, "OsServicesProcessInterfaceOpen"));
  ASSERT_TRUE(start && stop && description && processOpen);
  const std::string unique = road == "uniquename" ? a_name : "tool";
  const std::string text =
      "<arguments><uniquename>" + unique + "</uniquename><entity>utility</entity><loglevel>1</loglevel></arguments>";
  *description = text.c_str();
  if (road == "processinterfaceopen")
    processOpen(("<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
                 "<interfaceopen><callername>" +
                 a_name + "</callername></interfaceopen></task>")
                    .c_str(),
                false);
  start(nullptr);
  stop();
}

// What other processes and devices keep in the layout, laid out before a
// start road runs: a utility's log of the unique name x, the folder of the
// caller x, and the counts of the devices REAL1 and x.  No run may change
// them.
const struct Planted {
  const char* szPath;
  const char* szText;
} kPlanted[] = {
    {"var/velmora/simduplex/rozu/log/x/x_simduplex.log", "the log of the utility x\n"},
    {"var/velmora/simduplex/x/const.ini", "[main]\n"},
    {"var/velmora/simduplex/data/REAL1/accumulators.xml", "<accumulators>REAL1</accumulators>"},
    {"var/velmora/simduplex/data/x/accumulators.xml", "<accumulators>x</accumulators>"},
};

void Plant(const std::string& a_root) {
  for (const Planted& planted : kPlanted) {
    const std::string path = a_root + "/" + planted.szPath;
    ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", path.substr(0, path.rfind('/'))}, nullptr));
    WriteFileText(path, planted.szText);
  }
}

// The planted files that are no longer as they were laid out.
std::string PlantedChanged(const std::string& a_root) {
  std::string changed;
  for (const Planted& planted : kPlanted)
    if (ReadFileText(a_root + "/" + planted.szPath) != planted.szText)
      changed += std::string("  ") + planted.szPath + "\n";
  return changed;
}

// What a start road's run left: the layout's entries, its answer and its
// error lines (in the logs and on standard error).
struct StartRun {
  std::map<std::string, std::string> entries;
  std::string strAnswer;
  size_t errorLines = 0;
  std::string strOutside;  // what appeared outside the root
  std::string strPlanted;  // the planted files it changed
};

StartRun RunStart(const Road& a_road, const std::string& a_name) {
  Layout layout;
  StartRun run;
  Plant(layout.root);
  const auto outsideBefore = Snapshot(layout.base.path(), false, layout.root);
  RunChild(layout, [&] { DriveStart(a_road, layout, a_name); });
  run.entries = Snapshot(layout.root, false);
  run.strAnswer = ReadFileText(layout.reports / "answer");
  run.errorLines = ErrorLines(layout.root).size() + Lines(layout.reports / "stderr").size();
  run.strOutside = Differences(outsideBefore, Snapshot(layout.base.path(), false, layout.root));
  run.strPlanted = PlantedChanged(layout.root);
  return run;
}

// The entries with every component that is the name written without its
// leading dot.
std::map<std::string, std::string> WithoutDot(const std::map<std::string, std::string>& a_entries,
                                              const std::string& a_name) {
  std::map<std::string, std::string> out;
  for (const auto& entry : a_entries) {
    std::string path = entry.first + "/";
    for (size_t at; (at = path.find("/" + a_name + "/")) != std::string::npos;) path.erase(at + 1, 1);
    path.pop_back();
    out[path] = entry.second;
  }
  return out;
}

class ComponentNameRoad : public ::testing::TestWithParam<Road> {};

TEST_P(ComponentNameRoad, ANameTheJoinerWouldTurnIntoAnotherPathIsRefused) {
  const Road& road = GetParam();
  if (road.ekind == Kind::Serial) {
    for (const char* name : kNames) {
      SCOPED_TRACE(std::string("serial number ") + name);
      RunSerialRow(road, name);
    }
    return;
  }
  const StartRun refused = RunStart(road, kRefusedBefore);
  EXPECT_EQ("", refused.strOutside);
  EXPECT_LE(1u, refused.errorLines) << "the name that holds markup was refused without a line";
  // Only a serial number's folder is skipped by a listing: a caller or
  // unique name beginning with '.' is one plain folder name, taken as the
  // same name without its dot is.
  const StartRun plain = RunStart(road, "hid");
  EXPECT_EQ("", plain.strOutside);
  for (const char* name : kNames) {
    SCOPED_TRACE(std::string("name ") + name);
    StartRun run = RunStart(road, name);
    EXPECT_EQ("", run.strOutside) << "made outside the installation's root";
    EXPECT_EQ("", run.strPlanted) << "another process's log or another device's counts changed";
    const bool taken = std::string(name) == ".hid";
    const StartRun& reference = taken ? plain : refused;
    if (taken) run.entries = WithoutDot(run.entries, name);
    EXPECT_EQ(reference.strAnswer, run.strAnswer);
    EXPECT_EQ(reference.errorLines, run.errorLines) << "one error line for the refusal";
    EXPECT_EQ("", Differences(reference.entries, run.entries)) << "the layout differs from the reference run's";
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, ComponentNameRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
