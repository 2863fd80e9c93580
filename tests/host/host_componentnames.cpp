// Names from outside that become a folder or a file name, as a host hands
// them to libdrv.so through its exported symbols alone: every road where
// such a name becomes a path component, with every kind of name that the
// path joiner would turn into another path than the one it says (a
// backslash, which it takes for a separator; a drive letter, which it
// drops), a name beginning with '.', whose folder a listing skips, a name
// of 255 characters, markup, a control character and bytes that are no
// UTF-8.  Each row runs in a child process (the platform services start
// once per process) in a fresh installation laid out deep inside a private
// folder, so that a climb still lands where a snapshot sees it.  On every
// road a name is refused with one error line, or joined exactly as it is
// written inside its folder; nothing appears outside the root, and no other
// device's or profile's files change.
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
//     or, for a name that is taken, against a run with a plain name, the
//     name in its place.  Another process's log and other devices' counts
//     laid out before are unchanged;
//   - a legacy profile found in the user's profile folder, which the
//     interfaceopen of DriverEntry converts into the same folder under its
//     own name: left as it is with one error line, or converted in place;
//     the user's own profile unchanged;
//   - a profile's graphic named by a create through DriverEntry, the file of
//     that very name laid in the user's graphics folder: refused (by the
//     create or by the report of the profile list) with one error line, or
//     the profile's graphic is that file; nothing is copied in;
//   - a profile already in the user's profile folder whose stored graphic
//     is the name, the file of that very name in the graphics folder, when
//     a DriverEntry session reports the profile list: no graphic, with one
//     error line, or the graphic is that file; nothing read or copied from
//     where a join of the name as a path would lead;
//   - a file of a profile package imported through DataEntry: refused with
//     one error line and nothing made, and then, put in the user's folder
//     by other means, it makes the export fail with one error line and no
//     package; or unpacked under exactly that name, and an export imported
//     again gives back the folder byte for byte.
// The roads of the scanner service (a USB descriptor's serial number, a
// network announcement's) run in the service program's own test, over the
// same names (tests/support/hostile_names.h).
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
#include <cstring>
#include <ctime>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/hostile_names.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

const char kModel[] = "simduplex";
// Refused by every check before the joiner's rule was added: it holds markup.
const char kRefusedBefore[] = "a&amp;b";
const std::vector<std::string>& kNames = hostilenames::Names();

// The name as a task carries it: in a CDATA section, a "]]>" split across
// two, so that markup reaches the library as it is written.
std::string Cdata(std::string a_name) {
  for (size_t at = 0; (at = a_name.find("]]>", at)) != std::string::npos; at += 15)
    a_name.replace(at, 3, "]]]]><![CDATA[>");
  return "<![CDATA[" + a_name + "]]>";
}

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
      // Most lines are of no error level: the search is kept for the rest.
      std::smatch match;
      if ((line.find(" VE ") != std::string::npos || line.find(" VA ") != std::string::npos) &&
          std::regex_search(line, match, kLevel))
        lines.push_back(match[1].str());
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

enum class Kind { Serial, Start, LegacyProfile, Graphic, StoredGraphic, Package };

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
    {"DriverEntry_legacyprofile", Kind::LegacyProfile, ""},
    {"DriverEntry_creategraphic", Kind::Graphic, ""},
    {"DriverEntry_storedgraphic", Kind::StoredGraphic, ""},
    {"DataEntry_importpackage", Kind::Package, ""},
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
// child's exit status tells whether it had failures of its own.  Whatever
// the part does, nothing may appear outside the installation's root.
void RunChild(const Layout& a_layout, const std::function<void()>& a_part) {
  const auto outsideBefore = Snapshot(a_layout.base.path(), false, a_layout.root);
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
  EXPECT_EQ("", Differences(outsideBefore, Snapshot(a_layout.base.path(), false, a_layout.root)))
      << "made outside the installation's root";
}

// The part in a child whose host is installed, its library loaded and not
// yet opened.
void RunLoadedHostChild(const Layout& a_layout, const std::function<void(hostroad::Host&)>& a_part) {
  RunChild(a_layout, [&] {
    hostroad::Host host(a_layout.root, kModel);
    ASSERT_NO_FATAL_FAILURE(host.Install());
    ASSERT_NO_FATAL_FAILURE(host.Load());
    a_part(host);
  });
}

// A host of DataEntry, which needs no image-processing component.
hostroad::HostOptions DataOptions() {
  hostroad::HostOptions options;
  options.blComponent = false;
  options.blDataEntry = true;
  return options;
}

// Installed, loaded and a data session opened.
void OpenDataSession(hostroad::Host* a_phost) {
  ASSERT_NO_FATAL_FAILURE(a_phost->Install());
  ASSERT_NO_FATAL_FAILURE(a_phost->Load());
  ASSERT_EQ("success", Status(a_phost->Data("<interfaceopen><callername>tool</callername></interfaceopen>")));
}

// A serial road: a data session holding two devices, REAL1 and x, with
// their counts; the task with the name is answered fail with one error
// line, and nothing in the layout changes.
void RunSerialRow(const Road& a_road, const std::string& a_name) {
  Layout layout;
  RunChild(layout, [&] {
    hostroad::Host host(layout.root, kModel, DataOptions());
    ASSERT_NO_FATAL_FAILURE(OpenDataSession(&host));
    for (const char* device : {"REAL1", "x"}) {
      const std::string set = host.Data(std::string("<setaccumulators><serialnumber>") + device +
                                        "</serialnumber><accumulators><multifeedcount>3</multifeedcount>"
                                        "<paperjamcount>2</paperjamcount><othererrorcount>1</othererrorcount>"
                                        "</accumulators></setaccumulators>");
      ASSERT_EQ("success", Status(set)) << set;
    }
    const auto before = Snapshot(layout.root, true);
    const auto errorsBefore = ErrorLines(layout.root);
    const std::string reply = host.Data(WithName(a_road.szTask, Cdata(a_name), layout.root));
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
    EXPECT_TRUE(errors[0].find("no device folder") != std::string::npos ||
                errors[0].find("does not fit its field") != std::string::npos)
        << errors[0];
    host.CheckReplies();
  });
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
    const std::string open = "<interfaceopen><callername>" + Cdata(a_name) +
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
  const std::string unique = road == "uniquename" ? Cdata(a_name) : "tool";
  const std::string text =
      "<arguments><uniquename>" + unique + "</uniquename><entity>utility</entity><loglevel>1</loglevel></arguments>";
  *description = text.c_str();
  if (road == "processinterfaceopen")
    processOpen(("<task bytes='00000000000000000000' id='00000000000000000001' reply='00000000000000000000'>"
                 "<interfaceopen><callername>" +
                 Cdata(a_name) + "</callername></interfaceopen></task>")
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
  std::string strPlanted;  // the planted files it changed
};

StartRun RunStart(const Road& a_road, const std::string& a_name) {
  Layout layout;
  StartRun run;
  Plant(layout.root);
  RunChild(layout, [&] { DriveStart(a_road, layout, a_name); });
  run.entries = Snapshot(layout.root, false);
  run.strAnswer = ReadFileText(layout.reports / "answer");
  run.errorLines = ErrorLines(layout.root).size() + Lines(layout.reports / "stderr").size();
  run.strPlanted = PlantedChanged(layout.root);
  return run;
}

// The entries with every component that is the name written as the other
// name.
std::map<std::string, std::string> Renamed(const std::map<std::string, std::string>& a_entries,
                                           const std::string& a_name, const std::string& a_other) {
  std::map<std::string, std::string> out;
  for (const auto& entry : a_entries) {
    std::string path = entry.first + "/";
    for (size_t at = 0; (at = path.find("/" + a_name + "/", at)) != std::string::npos; at += a_other.size() + 1)
      path.replace(at + 1, a_name.size(), a_other);
    path.pop_back();
    out[path] = entry.second;
  }
  return out;
}

// How a run differs from a reference run: its answer, its error lines and
// its layout; "" when it does not.
std::string Mismatch(const StartRun& a_reference, const StartRun& a_run) {
  std::string text;
  if (a_reference.strAnswer != a_run.strAnswer)
    text += "  answered " + a_run.strAnswer + ", not " + a_reference.strAnswer + "\n";
  if (a_reference.errorLines != a_run.errorLines)
    text += "  " + std::to_string(a_run.errorLines) + " error lines, not " + std::to_string(a_reference.errorLines) + "\n";
  return text + Differences(a_reference.entries, a_run.entries);
}

// ---------------------------------------------------------------------------
// The roads of a name found in the user's profile folder or handed to the
// profile code.

std::string ProfilesOf(const std::string& a_root) { return a_root + "/var/velmora/" + kModel + "/profiles"; }

// The user's profile folder, or a folder in it, made.
std::string MadeProfilesFolder(const std::string& a_root, const std::string& a_sub = "") {
  const std::string folder = ProfilesOf(a_root) + a_sub;
  EXPECT_EQ(0, testsupport::RunProgram({"mkdir", "-p", folder}, nullptr)) << folder;
  return folder;
}

// The error lines written since the ones given.
std::vector<std::string> NewErrorLines(const std::vector<std::string>& a_before, const std::string& a_root) {
  std::multiset<std::string> earlier(a_before.begin(), a_before.end());
  std::vector<std::string> lines;
  for (const std::string& line : ErrorLines(a_root)) {
    auto seen = earlier.find(line);
    if (seen != earlier.end())
      earlier.erase(seen);
    else
      lines.push_back(line);
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& a_lines) {
  std::string text;
  for (const std::string& line : a_lines) text += "  " + line + "\n";
  return text;
}

// A legacy profile of that name (with ".profile", cut to 255 bytes) in the
// user's profile folder, beside the user's own mine.profile, when the
// interface opens: it is left as it is with one error line, or converted in
// place (its INI text kept beside it with ".bck").  Nothing else in the
// folder changes but what an open makes there anyway (the reference run's).
void RunLegacyProfileRow(const std::string& a_name, const std::set<std::string>* a_pmadeByOpen,
                         std::set<std::string>* a_pmade) {
  // The reference run's child reports what the open made in the file.
  Layout layout;
  RunLoadedHostChild(layout, [&](hostroad::Host& host) {
    const std::string profiles = MadeProfilesFolder(layout.root);
    WriteFileText(profiles + "/mine.profile",
                  "<profile>\n\t<header>\n\t\t<id><![CDATA[Mine]]></id>\n\t\t<profileid>m</profileid>\n\t</header>\n"
                  "\t<database>\n\t</database>\n</profile>\n");
    // Older than the legacy file: a copy converted from it bears its time.
    const struct timespec earlier[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(0, utimensat(AT_FDCWD, (profiles + "/mine.profile").c_str(), earlier, 0));
    const std::string file = (a_name + ".profile").substr(a_name.size() + 8 > 255 ? a_name.size() + 8 - 255 : 0);
    const std::string ini = "[Header]\nl_en_usa=Taken\n";
    if (!a_pmadeByOpen) {
      // The reference run: no legacy file.
    } else {
      WriteFileText(profiles + "/" + file, ini);
    }
    const auto before = Snapshot(profiles, true);
    const auto errorsBefore = ErrorLines(layout.root);
    ASSERT_NO_FATAL_FAILURE(host.Open());
    const auto after = Snapshot(profiles, true);
    const std::vector<std::string> errors = NewErrorLines(errorsBefore, layout.root);
    std::set<std::string> made;
    for (const auto& entry : after)
      if (!before.count(entry.first)) made.insert(entry.first);
    EXPECT_EQ(before.at("/mine.profile"), after.count("/mine.profile") ? after.at("/mine.profile") : "(gone)")
        << "the user's own profile changed";
    if (!a_pmadeByOpen) {
      std::string names;
      for (const std::string& name : made) names += name + "\n";
      WriteFileText(layout.reports / "made", names);
      EXPECT_EQ("", Joined(errors)) << "error lines of a plain open";
      host.CheckReplies();
      return;
    }
    std::set<std::string> madeByOpen = *a_pmadeByOpen;
    const std::string converted = after.count("/" + file) ? after.at("/" + file) : "(gone)";
    if (converted == before.at("/" + file)) {
      // Refused: one line, nothing else made.
      EXPECT_EQ(madeByOpen, made);
      ASSERT_EQ(1u, errors.size()) << Joined(errors);
      EXPECT_NE(std::string::npos, errors[0].find("legacy profile left as it is")) << errors[0];
    } else {
      // Converted where it is, under exactly its name.
      EXPECT_NE(std::string::npos, converted.find("<id><![CDATA[Taken]]></id>")) << converted;
      madeByOpen.insert("/" + file + ".bck");
      EXPECT_EQ(madeByOpen, made);
      EXPECT_EQ("file: " + ini, after.count("/" + file + ".bck") ? after.at("/" + file + ".bck") : "");
      EXPECT_EQ("", Joined(errors));
    }
    for (const auto& entry : before) {
      if (entry.first == "/" + file) continue;
      EXPECT_EQ(entry.second, after.count(entry.first) ? after.at(entry.first) : "(gone)") << entry.first;
    }
    host.CheckReplies();
  });
  if (a_pmade)
    for (const std::string& name : Lines(layout.reports / "made")) a_pmade->insert(name);
}

// A text as a reply writes it: each byte XML cannot hold (a control
// character, a byte of no UTF-8 character) as U+FFFD.
std::string AsReplyWrites(const std::string& a_text) {
  std::string out;
  for (size_t at = 0; at < a_text.size();) {
    const unsigned char c = a_text[at];
    size_t length = c < 0x80 ? 1 : (c >= 0xc2 && c <= 0xdf) ? 2 : (c >= 0xe0 && c <= 0xef) ? 3 : (c >= 0xf0 && c <= 0xf4) ? 4 : 0;
    for (size_t i = 1; i < length; i++)
      if (at + i >= a_text.size() || ((unsigned char)a_text[at + i] & 0xc0) != 0x80) length = 0;
    if (!length || (c < 0x20 && c != '\t' && c != '\n' && c != '\r')) {
      out += "\xef\xbf\xbd";
      at++;
    } else {
      out += a_text.substr(at, length);
      at += length;
    }
  }
  return out;
}

// The graphic of the profile as the profile list through DriverEntry
// reports it: the text of its CDATA sections ("" for a profile not
// listed, and the list then given).
std::string ListedGraphic(hostroad::Host* a_phost, const std::string& a_profile, std::string* a_pUnlisted = nullptr) {
  const std::string list = a_phost->Driver("<get><id>profilelist</id></get>");
  EXPECT_EQ("success", Status(list)) << list;
  const size_t at = list.find("<value><![CDATA[" + a_profile + "]]></value>");
  if (a_pUnlisted) *a_pUnlisted = at == std::string::npos ? list : "";
  const std::string item = at == std::string::npos ? "" : list.substr(at, list.find("</profileitem>", at) - at);
  std::string graphic = Element(item, "graphicfilename");
  if (graphic.compare(0, 9, "<![CDATA[") == 0) graphic = graphic.substr(9, graphic.size() - 12);
  for (size_t seam; (seam = graphic.find("]]]]><![CDATA[>")) != std::string::npos;) graphic.replace(seam, 15, "]]>");
  return graphic;
}

// A create through DriverEntry that names as its graphic the file of that
// very name in the user's graphics folder: the create refuses it, or the
// report of the profile list does, with one error line, and the profile
// has no graphic; or the profile's graphic is exactly that file.  The
// graphics folder holds what it held: nothing is copied in.  The names run
// one after another on one session (each a profile of its own), as a
// session begin takes seconds.
void RunGraphicRows() {
  Layout layout;
  RunChild(layout, [&] {
    hostroad::Host host(layout.root, kModel);
    ASSERT_NO_FATAL_FAILURE(host.Start());
    ASSERT_EQ("success", Status(host.Driver(hostroad::kSessionBegin)));
    const std::string graphics = MadeProfilesFolder(layout.root, "/graphics");
    WriteFileText(graphics + "/x", "another graphic");
    WriteFileText(graphics + "/REAL1", "another graphic");
    int number = 0;
    for (const std::string& name : kNames) {
      SCOPED_TRACE("graphic " + hostilenames::Shown(name));
      const std::string profile = "Drawn" + std::to_string(++number);
      WriteFileText(graphics + "/" + name, "the graphic of that name");
      const auto before = Snapshot(graphics, true);
      const auto errorsBefore = ErrorLines(layout.root);
      const std::string created =
          host.Driver("<create><id>profile</id><profileitem><text>" + profile + "</text><graphicfilename>" +
                      Cdata(graphics + "/" + name) + "</graphicfilename></profileitem></create>");
      std::string graphic;
      ASSERT_NO_FATAL_FAILURE(graphic = ListedGraphic(&host, profile));
      const std::vector<std::string> errors = NewErrorLines(errorsBefore, layout.root);
      if (graphic.empty()) {
        EXPECT_TRUE(Status(created) == "success" || Status(created) == "badvalue") << created;
        EXPECT_EQ(1u, errors.size()) << Joined(errors);
      } else {
        EXPECT_EQ("success", Status(created)) << created;
        EXPECT_EQ(AsReplyWrites(graphics + "/" + name), graphic);
        EXPECT_EQ("", Joined(errors));
      }
      EXPECT_EQ("", Differences(before, Snapshot(graphics, true))) << "the graphics folder changed";
    }
    host.CheckReplies();
  });
}

// A profile in the user's profile folder whose stored graphic is the name,
// the file of that very name in the user's graphics folder, the files a
// join of the name as a path would reach laid too (the graphics folder's
// x and REAL1, and x two folders up, outside the profile folder): when the
// interface opens and the profile list is reported through DriverEntry,
// the profile has no graphic, with one error line, or its graphic is
// exactly that file.  The graphics folder and the file outside hold what
// they held.
void RunStoredGraphicRow(const std::string& a_name) {
  Layout layout;
  RunLoadedHostChild(layout, [&](hostroad::Host& host) {
    const std::string profiles = ProfilesOf(layout.root);
    const std::string graphics = MadeProfilesFolder(layout.root, "/graphics");
    WriteFileText(graphics + "/x", "another graphic");
    WriteFileText(graphics + "/REAL1", "another graphic");
    WriteFileText(graphics + "/" + a_name, "the graphic of that name");
    const std::string climbed = profiles + "/../x";
    WriteFileText(climbed, "a graphic outside the profile folder");
    WriteFileText(profiles + "/drawn.profile",
                  "<profile>\n\t<header>\n\t\t<id><![CDATA[Drawn]]></id>\n\t\t<profileid>d</profileid>\n"
                  "\t\t<graphicfilename>" + Cdata(a_name) + "</graphicfilename>\n\t</header>\n"
                  "\t<database>\n\t</database>\n</profile>\n");
    const auto before = Snapshot(graphics, true);
    const auto errorsBefore = ErrorLines(layout.root);
    ASSERT_NO_FATAL_FAILURE(host.Open());
    ASSERT_EQ("success", Status(host.Driver(hostroad::kSessionBegin)));
    std::string graphic;
    std::string unlisted;
    ASSERT_NO_FATAL_FAILURE(graphic = ListedGraphic(&host, "Drawn", &unlisted));
    EXPECT_EQ("", unlisted) << "the profile is not listed";
    // Less the lines the session begin writes by design.
    std::vector<std::string> errors;
    for (const std::string& line : NewErrorLines(errorsBefore, layout.root)) {
      bool asked = false;
      for (const char* allowed : hostroad::kErrorLinesAsked) asked |= line.compare(0, strlen(allowed), allowed) == 0;
      if (!asked) errors.push_back(line);
    }
    if (graphic.empty()) {
      ASSERT_EQ(1u, errors.size()) << Joined(errors);
      EXPECT_NE(std::string::npos, errors[0].find("graphicfilename refused")) << errors[0];
    } else {
      EXPECT_EQ(AsReplyWrites(graphics + "/" + a_name), graphic);
      EXPECT_EQ("", Joined(errors));
    }
    EXPECT_EQ("", Differences(before, Snapshot(graphics, true))) << "the graphics folder changed";
    EXPECT_EQ("a graphic outside the profile folder", ReadFileText(climbed));
    host.CheckReplies();
  });
}

// A package holding a folder and, in it and beside it, a file of that name,
// imported through DataEntry: refused with one error line and nothing made
// (the user's profile folder as it was), or the files are unpacked under
// exactly that name and nothing else.
void RunPackageRow(const std::string& a_name) {
  Layout layout;
  RunChild(layout, [&] {
    hostroad::Host host(layout.root, kModel, DataOptions());
    ASSERT_NO_FATAL_FAILURE(OpenDataSession(&host));
    const std::string profiles = MadeProfilesFolder(layout.root);
    WriteFileText(profiles + "/kept.profile",
                  "<profile>\n\t<header>\n\t\t<id><![CDATA[Kept]]></id>\n\t</header>\n\t<database>\n\t</database>\n"
                  "</profile>\n");
    auto item = [](const std::string& a_type, const std::string& a_path, const std::string& a_place) {
      return "\t<packageitem>\n\t\t<type>" + a_type + "</type>\n" + a_place + "\t\t<path>" + Cdata(a_path) +
             "</path>\n\t</packageitem>\n";
    };
    const std::string body = "body";
    const std::string place = "\t\t<offset>16</offset>\n\t\t<bytes>4</bytes>\n";
    const std::string package = layout.root + "/names.pkg";
    WriteFileText(package, "*PROFILEPACKAGE*" + body + "<packagelist>\n" + item("directory", "d", "") +
                               item("file", a_name, place) + item("file", "d/" + a_name, place) + "</packagelist>\n" +
                               std::string(1, '\0'));
    const std::string exported = layout.root + "/exported.pkg";
    const auto before = Snapshot(profiles, true);
    std::vector<std::string> errorsBefore = ErrorLines(layout.root);
    // The error lines since the last call, the dispatcher's own left out.
    auto newErrors = [&] {
      std::vector<std::string> errors;
      for (const std::string& line : NewErrorLines(errorsBefore, layout.root))
        if (line.compare(0, 33, "DispatchLoadAndDispatch failed...") != 0) errors.push_back(line);
      errorsBefore = ErrorLines(layout.root);
      return errors;
    };
    const std::string importTask = "<import><id>profilelist</id><filename>@</filename></import>";
    const std::string exportTask = "<export><id>profilelist</id><filename>" + exported + "</filename></export>";
    const std::string reply = host.Data(WithName(importTask, package, ""));
    const auto after = Snapshot(profiles, true);
    std::vector<std::string> errors = newErrors();
    if (Status(reply) == "success") {
      const std::map<std::string, std::string> unpacked = {
          {"/d", "folder"}, {"/d/" + a_name, "file: " + body}, {"/" + a_name, "file: " + body}};
      EXPECT_EQ("", Differences(unpacked, after));
      EXPECT_EQ("", Joined(errors));
      // What the import took comes back from an export, byte for byte.
      const std::string sent = host.Data(exportTask);
      ASSERT_EQ("success", Status(sent)) << sent;
      const std::string back = host.Data(WithName(importTask, exported, ""));
      ASSERT_EQ("success", Status(back)) << back;
      EXPECT_EQ("", Differences(after, Snapshot(profiles, true))) << "the export did not bring the name back";
      EXPECT_EQ("", Joined(newErrors()));
    } else {
      EXPECT_EQ("fail", Status(reply)) << reply;
      EXPECT_EQ("", Differences(before, after)) << "the refused package changed the profile folder";
      ASSERT_EQ(1u, errors.size()) << Joined(errors);
      EXPECT_NE(std::string::npos, errors[0].find("package item refused")) << errors[0];
      // Put in the user's folder by other means, the name makes the
      // export fail with one line, and no package is made.
      WriteFileText(profiles + "/" + a_name, body);
      const std::string sent = host.Data(exportTask);
      EXPECT_EQ("fail", Status(sent)) << sent;
      EXPECT_FALSE(testsupport::FileExists(exported)) << "a package was made";
      errors = newErrors();
      ASSERT_EQ(1u, errors.size()) << Joined(errors);
      EXPECT_NE(std::string::npos, errors[0].find("Export failed, a name the package cannot carry")) << errors[0];
    }
    host.CheckReplies();
  });
}

class ComponentNameRoad : public ::testing::TestWithParam<Road> {};

TEST_P(ComponentNameRoad, ANameIsRefusedWithOneLineOrJoinedAsWritten) {
  const Road& road = GetParam();
  switch (road.ekind) {
    case Kind::Serial:
      for (const std::string& name : kNames) {
        SCOPED_TRACE("serial number " + hostilenames::Shown(name));
        RunSerialRow(road, name);
      }
      return;
    case Kind::LegacyProfile: {
      std::set<std::string> madeByOpen;
      RunLegacyProfileRow("", nullptr, &madeByOpen);
      for (const std::string& name : kNames) {
        SCOPED_TRACE("legacy profile " + hostilenames::Shown(name));
        RunLegacyProfileRow(name, &madeByOpen, nullptr);
      }
      return;
    }
    case Kind::Graphic:
      RunGraphicRows();
      return;
    case Kind::StoredGraphic:
      for (const std::string& name : kNames) {
        SCOPED_TRACE("stored graphic " + hostilenames::Shown(name));
        RunStoredGraphicRow(name);
      }
      return;
    case Kind::Package:
      for (const std::string& name : kNames) {
        SCOPED_TRACE("package file " + hostilenames::Shown(name));
        RunPackageRow(name);
      }
      return;
    case Kind::Start:
      break;
  }
  const StartRun refused = RunStart(road, kRefusedBefore);
  EXPECT_LE(1u, refused.errorLines) << "the name that holds markup was refused without a line";
  // A name that is taken is one plain folder name: its run is the run of a
  // plain name with the name in its place.
  const StartRun plain = RunStart(road, "hid");
  for (const std::string& name : kNames) {
    SCOPED_TRACE("name " + hostilenames::Shown(name));
    StartRun run = RunStart(road, name);
    EXPECT_EQ("", run.strPlanted) << "another process's log or another device's counts changed";
    StartRun renamed = run;
    renamed.entries = Renamed(run.entries, name, "hid");
    const std::string asTaken = Mismatch(plain, renamed);
    if (!asTaken.empty()) {
      EXPECT_EQ("", Mismatch(refused, run)) << "neither refused as markup is nor taken as a plain name is:\n"
                                            << asTaken;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Roads, ComponentNameRoad, ::testing::ValuesIn(kRoads),
                         [](const ::testing::TestParamInfo<Road>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
