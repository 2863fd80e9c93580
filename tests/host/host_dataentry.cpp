// DataEntry as a utility drives it, through the exported entry points
// alone: the library loaded with dlopen from a private installation laid
// out as "make demo" lays it out, a data session opened with
// <interfaceopen>, and one hostile task per row.  Each row runs in a fresh
// layout of its own (a child process, as the platform services start once
// per process) that already holds one real device with its accumulators.
// For every row: the answer, and a snapshot of the whole layout (names,
// kinds, sizes and contents; the installation and the running log left
// out) before and after.  A refused row changes nothing and writes one
// error line naming what it refused; and whatever the row did, the next
// device list holds only the devices that have data.  The rows:
//   - every field a DataEntry task fills, with a text of its size less one
//     (taken), its size and 1 MB (refused);
//   - serial numbers that name no folder (empty, control characters, a
//     parent, an absolute path) and of devices that have no data;
//   - counts, levels and the envelope's id that are no number of their
//     range, and ones that are; counts and levels between XML white space
//     (taken) and beside other blanks (refused);
//   - a FIFO, a folder and a symbolic link at every file a task names.  A
//     task that would block on a FIFO runs beside a guard that opens the
//     FIFO's other end after a generous wait, so the table ends either way
//     and the row fails clearly.
// Every reply is read back by xmllint.  The firmware download's size and
// offset of DriverEntry are checked the same way at the end.
#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

using hostroad::Element;
using hostroad::Status;
using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

const char kModel[] = "simduplex";
const char kReal[] = "REAL1";
const size_t kMegabyte = 1 << 20;
const char kOpen[] = "<interfaceopen><callername>tool</callername></interfaceopen>";
const char kVictim[] = "the link's target, which no task may write";

// ---------------------------------------------------------------------------
// The layout.

// The layout's entries by their path below the root, each as its kind, size
// and content: what a task may have changed.  The installation and the log
// folders (every task writes its lines there) are left out, and so are the
// files the table itself writes.
std::map<std::string, std::string> TakeSnapshot(const std::string& a_root) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> entries;
  std::error_code error;
  fs::recursive_directory_iterator it(a_root, fs::directory_options::none, error), end;
  for (; !error && it != end; it.increment(error)) {
    const fs::path& path = it->path();
    const std::string name = path.filename().string();
    const std::string relative = path.string().substr(a_root.size());
    const fs::file_status status = it->symlink_status();
    if (relative == "/opt" || name.compare(0, 4, "log.") == 0 || name.compare(0, 5, "table") == 0) {
      if (fs::is_directory(status)) it.disable_recursion_pending();
      continue;
    }
    std::string entry;
    if (fs::is_symlink(status)) {
      entry = "link to " + fs::read_symlink(path, error).string();
    } else if (fs::is_directory(status)) {
      entry = "folder";
    } else if (fs::is_fifo(status)) {
      entry = "fifo";
    } else if (fs::is_regular_file(status)) {
      const std::string text = ReadFileText(path.string());
      entry = "file of " + std::to_string(text.size()) + " bytes: " + text;
    } else {
      entry = "other";
    }
    entries[relative] = entry;
  }
  EXPECT_FALSE(error) << a_root << ": " << error.message();
  return entries;
}

// The entries that differ, one per line; empty when none.
std::string Differences(const std::map<std::string, std::string>& a_before,
                        const std::map<std::string, std::string>& a_after) {
  std::string differences;
  for (const auto& entry : a_after) {
    auto before = a_before.find(entry.first);
    if (before == a_before.end())
      differences += entry.first + ": new, " + entry.second.substr(0, 80) + "\n";
    else if (before->second != entry.second)
      differences += entry.first + ": " + before->second.substr(0, 80) + " became " + entry.second.substr(0, 80) + "\n";
  }
  for (const auto& entry : a_before)
    if (!a_after.count(entry.first)) differences += entry.first + ": gone\n";
  return differences;
}

// The serial numbers a device list holds, in its order.
std::vector<std::string> SerialsOf(const std::string& a_list) {
  std::vector<std::string> serials;
  const std::string open = "<serialnumber>", close = "</serialnumber>";
  for (size_t at = a_list.find(open); at != std::string::npos; at = a_list.find(open, at + 1)) {
    const size_t end = a_list.find(close, at);
    if (end == std::string::npos) break;
    serials.push_back(a_list.substr(at + open.size(), end - at - open.size()));
  }
  return serials;
}

// How many lines of the logs the run wrote hold the text.
int LinesLogged(const std::string& a_root, const std::string& a_text) {
  return hostroad::LogLinesFound(a_root, {"-F", "--", a_text});
}

// The data folder of the model's devices.
std::string DataFolder(const std::string& a_root) { return a_root + "/var/velmora/" + kModel + "/data"; }

// A path of exactly the length below the root, its folders made: the last
// component is a file name that does not exist yet.
std::string PathOfLength(const std::string& a_root, size_t a_length) {
  const std::string file = "/l.xml";
  return testsupport::MakeFolderOfLength(a_root + "/long", a_length - file.size()) + file;
}

// ---------------------------------------------------------------------------
// The rows.

struct Row {
  std::string strLabel;
  // The task body; it may depend on the row's root.
  std::function<std::string(const std::string& a_root)> task;
  std::string strAnswer;  // the status word expected, "" for no reply
  bool blRefused = true;  // a refused row changes nothing
  // The devices the next device list holds, each by its whole serial number.
  std::vector<std::string> devices = {kReal};
  // A text the row writes into the logs exactly once ("" for none), and one
  // it must not write.
  std::string strLogged;
  std::string strNotLogged = "refused, its text of";
  // Laid out before the first snapshot; checked after the task.
  std::function<void(const std::string& a_root)> prepare;
  std::function<void(const std::string& a_root)> check;
  // A FIFO the task may block on: the guard opens its other end.
  std::string strFifo;
  // The whole task, envelope included, when the row sends its own.
  bool blRawEnvelope = false;
};

std::function<std::string(const std::string&)> Text(const std::string& a_text) {
  return [a_text](const std::string&) { return a_text; };
}
// A text with "{root}" standing for the row's root.
std::function<std::string(const std::string&)> Rooted(const std::string& a_text) {
  return [a_text](const std::string& a_root) {
    std::string text = a_text;
    for (size_t at; (at = text.find("{root}")) != std::string::npos;) text.replace(at, 6, a_root);
    return text;
  };
}

// One field of a command record: its element, its size with the
// terminator, the task around its text ('@'), and the answer to a text of
// its size less one.  A path field gets a path of that length whose folders
// exist, so that the text that fits is used as a host means it.
struct Field {
  const char* szElement;
  unsigned long u32Size;
  const char* szTask;
  const char* szFitting;
  bool blPath = false;
  std::vector<std::string> fittingDevices = {kReal};
};

const Field kFields[] = {
    {"callername", 64, "<interfaceopen><callername>@</callername></interfaceopen>", "success"},
    // No user of this machine has such a name.
    {"username", 256, "<interfaceopen><callername>tool</callername><username>@</username></interfaceopen>", "fail"},
    // A component of that name is none the driver knows: nothing is written
    // for it and the open answers fail.
    {"dll", 32,
     "<interfaceopen><callername>tool</callername><debug><logging>off</logging><force><dll>@</dll><section>s"
     "</section><tag>t</tag><text>1</text></force></debug></interfaceopen>",
     "fail"},
    {"section", 64,
     "<interfaceopen><callername>tool</callername><debug><logging>off</logging><force><dll>twain</dll><section>@"
     "</section><tag>t</tag><text>1</text></force></debug></interfaceopen>",
     "success"},
    {"tag", 64,
     "<interfaceopen><callername>tool</callername><debug><logging>off</logging><force><dll>twain</dll><section>s"
     "</section><tag>@</tag><text>1</text></force></debug></interfaceopen>",
     "success"},
    {"text", 256,
     "<interfaceopen><callername>tool</callername><debug><logging>off</logging><force><dll>twain</dll><section>s"
     "</section><tag>t</tag><text>@</text></force></debug></interfaceopen>",
     "success"},
    // An unknown user: the set has no answer, which the entry point gives as
    // fail.
    {"username", 256, "<set><username>@</username></set>", "fail"},
    {"serialnumber", 128,
     "<setaccumulators><serialnumber>@</serialnumber><accumulators><multifeedcount>5</multifeedcount></accumulators>"
     "</setaccumulators>",
     "success", false, {std::string(127, 'q'), kReal}},
    {"id", 128, "<manageget><id>@</id><serialnumber>REAL1</serialnumber><filename>{root}/h.xml</filename></manageget>",
     "fail"},
    {"serialnumber", 128,
     "<manageget><id>historyforserialnumber</id><serialnumber>@</serialnumber><filename>{root}/h.xml</filename>"
     "</manageget>",
     "nodata"},
    {"timedate", 32,
     "<manageget><id>historyforserialnumber</id><serialnumber>REAL1</serialnumber><timedate>@</timedate><filename>"
     "{root}/h.xml</filename></manageget>",
     "fail"},
    {"filename", 512,
     "<manageget><id>historyforserialnumber</id><serialnumber>REAL1</serialnumber><filename>@</filename></manageget>",
     "nodata", true},
    {"id", 128, "<manageclear><id>@</id><serialnumber>REAL1</serialnumber></manageclear>", "fail"},
    {"serialnumber", 128, "<manageclear><id>historyforserialnumber</id><serialnumber>@</serialnumber></manageclear>",
     "nodata"},
    {"id", 128, "<export><id>@</id><filename>{root}/e.xml</filename></export>", "fail"},
    {"action", 64, "<export><id>none</id><action>@</action></export>", "fail"},
    {"filename", 512, "<export><id>devicelist</id><filename>@</filename></export>", "success", true},
    {"text", 1024, "<export><id>none</id><text>@</text></export>", "fail"},
    {"modeldir", 128, "<export><id>none</id><modeldir>@</modeldir></export>", "fail"},
    {"source", 512, "<export><id>historytoxml</id><source>@</source><destination>{root}/dst</destination></export>",
     "success", true},
    {"destination", 512,
     "<export><id>historytoxml</id><source>{root}/src</source><destination>@</destination></export>", "success",
     true},
    {"id", 128, "<import><id>@</id><filename>{root}/p.pkg</filename></import>", "fail"},
    {"filename", 512, "<import><id>profilelist</id><filename>@</filename></import>", "fail", true},
    // A component of that name is none the driver knows: nothing is written
    // for it and forceset answers fail.
    {"dll", 32, "<forceset><dll>@</dll><section>s</section><tag>t</tag><text>1</text></forceset>", "fail"},
    {"section", 64, "<forceset><dll>twain</dll><section>@</section><tag>t</tag><text>1</text></forceset>", "success"},
    {"tag", 64, "<forceset><dll>twain</dll><section>s</section><tag>@</tag><text>1</text></forceset>", "success"},
    {"text", 256, "<forceset><dll>twain</dll><section>s</section><tag>t</tag><text>@</text></forceset>", "success"},
};

std::vector<Row> TextRows() {
  std::vector<Row> rows;
  for (const Field& field : kFields) {
    for (const size_t length : {(size_t)field.u32Size - 1, (size_t)field.u32Size, kMegabyte}) {
      const bool fits = length < field.u32Size;
      Row row;
      row.strLabel = std::string(field.szTask) + " with " + std::to_string(length) + " characters";
      const std::string task = field.szTask;
      const bool path = field.blPath && length < 4096;
      row.task = [task, length, path](const std::string& a_root) {
        std::string text = Rooted(task)(a_root);
        text.replace(text.find('@'), 1, path ? PathOfLength(a_root, length) : std::string(length, 'q'));
        return text;
      };
      if (path) row.prepare = [length](const std::string& a_root) { PathOfLength(a_root, length); };
      if (fits) {
        row.strAnswer = field.szFitting;
        row.blRefused = false;
        row.devices = field.fittingDevices;
      } else {
        row.strAnswer = "fail";
        row.strLogged = std::string(field.szElement) + " refused, its text of " + std::to_string(length) + " bytes";
        row.strNotLogged = "";
      }
      rows.push_back(row);
    }
  }
  return rows;
}

// Serial numbers that name no folder of their own, and devices that have no
// data.
std::vector<Row> SerialRows() {
  const char* const kNoFolder[] = {"", "A\tB", "A\nB", "A\x7f" "B", "../x", "/tmp/x", ".", "..", "A/B"};
  const std::string accumulate = "<setaccumulators><serialnumber>@</serialnumber><accumulators><multifeedcount>7"
                                 "</multifeedcount></accumulators></setaccumulators>";
  const std::string get = "<manageget><id>historyforserialnumber</id><serialnumber>@</serialnumber><filename>"
                          "{root}/h.xml</filename></manageget>";
  const std::string clear = "<manageclear><id>historyforserialnumber</id><serialnumber>@</serialnumber></manageclear>";
  std::vector<Row> rows;
  for (const std::string& task : {accumulate, get, clear}) {
    for (const char* serial : kNoFolder) {
      Row row;
      std::string body = task;
      body.replace(body.find('@'), 1, serial);
      row.strLabel = body;
      row.task = Rooted(body);
      row.strAnswer = "fail";
      // An empty serial number of a history command is missing, as before.
      if (serial[0] || task == accumulate) row.strLogged = "no device folder...";
      rows.push_back(row);
    }
    // A device that has no data: a read or a clear makes none; accumulators
    // set for it are its first data.
    Row row;
    std::string body = task;
    body.replace(body.find('@'), 1, "NEWDEV");
    row.strLabel = body;
    row.task = Rooted(body);
    if (task == accumulate) {
      row.strAnswer = "success";
      row.blRefused = false;
      row.devices = {"NEWDEV", kReal};
      row.check = [](const std::string& a_root) {
        EXPECT_NE(std::string::npos,
                  ReadFileText(DataFolder(a_root) + "/NEWDEV/accumulators.xml").find("<multifeedcount>7<"));
      };
    } else {
      row.strAnswer = "nodata";
    }
    rows.push_back(row);
  }
  return rows;
}

// A row of a task given whole that is refused with the line it logs.
Row RefusedRow(const std::string& a_task, const std::string& a_logged) {
  Row row;
  row.strLabel = a_task;
  row.task = Text(a_task);
  row.strAnswer = "fail";
  row.strLogged = a_logged;
  return row;
}

// A row of a task given whole that is taken: the file then holds the text.
Row TakenRow(const std::string& a_task, const std::function<std::string(const std::string& a_root)>& a_file,
             const std::string& a_stored) {
  Row row;
  row.strLabel = a_task;
  row.task = Text(a_task);
  row.strAnswer = "success";
  row.blRefused = false;
  if (a_file)
    row.check = [a_file, a_stored](const std::string& a_root) {
      const std::string file = ReadFileText(a_file(a_root));
      EXPECT_NE(std::string::npos, file.find(a_stored)) << file;
    };
  return row;
}

// Counts, levels and the envelope's id: no number of their range, and ones
// that are.
const char* const kNoNumbers[] = {"-1", "4294967296", "99999999999999999999999", "abc", "12abc", "", "0x10"};

// The tasks that carry a number in an element: the three counts, and the
// level of debugset and of the open's debug settings.  Each gives the task
// around a value, the file an accepted value is written into, and what that
// file then holds ('@' standing for the value).
struct NumberTask {
  std::string strName;
  std::function<std::string(const std::string& a_value)> task;
  std::function<std::string(const std::string& a_root)> file;
  std::string strStored;
};

std::vector<NumberTask> NumberTasks() {
  std::vector<NumberTask> tasks;
  for (const char* element : {"multifeedcount", "paperjamcount", "othererrorcount"}) {
    const std::string name = element;
    tasks.push_back({name,
                     [name](const std::string& a_value) {
                       return "<setaccumulators><serialnumber>REAL1</serialnumber><accumulators><" + name + ">" +
                              a_value + "</" + name + "></accumulators></setaccumulators>";
                     },
                     [](const std::string& a_root) { return DataFolder(a_root) + "/REAL1/accumulators.xml"; },
                     "<" + name + ">@</" + name + ">"});
  }
  // An accepted level is written into the driver's configuration.
  const std::string set = "<debugset><debugtypes><value>driver</value></debugtypes><logginglevel>@</logginglevel>"
                          "</debugset>";
  const std::string open = "<interfaceopen><callername>tool</callername><debug><logging>on</logging><logginglevel>@"
                           "</logginglevel></debug></interfaceopen>";
  for (const std::string& task : {set, open})
    tasks.push_back({"logginglevel",
                     [task](const std::string& a_value) {
                       std::string text = task;
                       return text.replace(text.find('@'), 1, a_value);
                     },
                     [](const std::string& a_root) { return a_root + "/var/velmora/" + kModel + "/driver/const.ini"; },
                     "Debug=@"});
  return tasks;
}

Row NumberRefusedRow(const NumberTask& a_task, const std::string& a_value) {
  return RefusedRow(a_task.task(a_value), a_task.strName + " refused, not a number");
}

Row NumberTakenRow(const NumberTask& a_task, const std::string& a_value, const std::string& a_read) {
  std::string stored = a_task.strStored;
  return TakenRow(a_task.task(a_value), a_task.file, stored.replace(stored.find('@'), 1, a_read));
}

std::vector<Row> NumberRows() {
  std::vector<Row> rows;
  for (const NumberTask& task : NumberTasks()) {
    for (const char* value : kNoNumbers) rows.push_back(NumberRefusedRow(task, value));
    const bool level = task.strName == "logginglevel";
    for (const char* value : {level ? "3" : "0", "4294967295"}) rows.push_back(NumberTakenRow(task, value, value));
  }
  // The envelope's id: what the reply's reply field holds, up to 2147483647.
  const std::string command = "<setaccumulators><serialnumber>REAL1</serialnumber><accumulators><multifeedcount>9"
                              "</multifeedcount></accumulators></setaccumulators>";
  auto envelope = [command](const std::string& a_id) {
    return "<task bytes='00000000000000000000' id='" + a_id + "' reply='00000000000000000000'>" + command + "</task>";
  };
  for (const char* id : {"-1", "00000000002147483648", "99999999999999999999", "abc", "12abc",
                         "000000000000000000000000000000042", "", " 0000000000000000042", "0000000000000000042 "}) {
    // An empty property is no property to the parser: the text is no task.
    Row row = RefusedRow(envelope(id), id[0] ? "Task Id out of range" : "DispatchLoadAndDispatch failed...");
    row.blRawEnvelope = true;
    rows.push_back(row);
  }
  for (const char* id : {"00000000000000000042", "00000000002147483647"}) {
    Row row = TakenRow(envelope(id), nullptr, "");
    row.blRawEnvelope = true;
    rows.push_back(row);
  }
  return rows;
}

// An element's number between XML white space (space, tab, CR, LF), as a
// host's writer that indents puts it, is taken; beside any other blank (a
// vertical tab, a form feed, a no-break space), or as a blank alone, it is
// refused.  The three counts share one reader: the first gets every case,
// the others one of each kind.
const char* const kBlankRefused[] = {" ", "\v7", "\f7", "\xc2\xa0" "7"};
const char* const kBlankTaken[] = {" 7", "7 ", "\n\t7\n"};

std::vector<Row> BlankRows() {
  std::vector<Row> rows;
  for (const NumberTask& task : NumberTasks()) {
    const bool every = task.strName == "multifeedcount" || task.strName == "logginglevel";
    for (const char* value : kBlankRefused)
      if (every || !strcmp(value, "\v7")) rows.push_back(NumberRefusedRow(task, value));
    for (const char* value : kBlankTaken)
      if (every || !strcmp(value, "\n\t7\n")) rows.push_back(NumberTakenRow(task, value, "7"));
  }
  return rows;
}

// The kinds of entry a host may name where a file is expected.
enum class Planted { Fifo, Folder, Link, Dangling };

const char* NameOf(Planted a_planted) {
  switch (a_planted) {
    case Planted::Fifo:
      return "fifo";
    case Planted::Folder:
      return "folder";
    case Planted::Link:
      return "link";
    default:
      return "dangling";
  }
}

// What a row plants at the name "{root}/named": a FIFO, a folder, a link to
// the file "victim", or a link to "missing", which does not exist.
void Plant(const std::string& a_root, Planted a_planted) {
  const std::string named = a_root + "/named";
  WriteFileText(a_root + "/victim", kVictim);
  switch (a_planted) {
    case Planted::Fifo:
      ASSERT_EQ(0, mkfifo(named.c_str(), 0600));
      break;
    case Planted::Folder:
      ASSERT_EQ(0, mkdir(named.c_str(), 0755));
      break;
    case Planted::Link:
      ASSERT_EQ(0, symlink((a_root + "/victim").c_str(), named.c_str()));
      break;
    case Planted::Dangling:
      ASSERT_EQ(0, symlink((a_root + "/missing").c_str(), named.c_str()));
      break;
  }
}

// After a file written whole at a link: the link is replaced by a regular
// file holding the text, and nothing was written through it.
void ExpectLinkReplaced(const std::string& a_root, const std::string& a_holds) {
  struct stat sb;
  ASSERT_EQ(0, lstat((a_root + "/named").c_str(), &sb));
  EXPECT_TRUE(S_ISREG(sb.st_mode)) << "the link was not replaced by a file";
  EXPECT_NE(std::string::npos, ReadFileText(a_root + "/named").find(a_holds));
  EXPECT_EQ(kVictim, ReadFileText(a_root + "/victim")) << "written through the link";
  EXPECT_FALSE(FileExists(a_root + "/missing")) << "written through the link";
}

// A file the task names, with its task (the name is "{root}/named") and what
// an accepted task writes into it.
struct NamedFile {
  const char* szTask;
  const char* szWritten;    // a text of the file a task writes, or null for a file it reads or leaves
  const char* szAccepted;   // the answer at a link
};

const NamedFile kNamedFiles[] = {
    {"<export><id>devicelist</id><filename>{root}/named</filename></export>", "<devicelist>", "success"},
    {"<export><id>profilelist</id><filename>{root}/named</filename></export>", "<packagelist>", "success"},
    // A device without history: nodata, and nothing written at the name.
    {"<manageget><id>historyforserialnumber</id><serialnumber>REAL1</serialnumber><filename>{root}/named</filename>"
     "</manageget>",
     nullptr, "nodata"},
    // A package that holds no package: refused whatever leads to it.
    {"<import><id>profilelist</id><filename>{root}/named</filename></import>", nullptr, "fail"},
};

std::vector<Row> FileRows() {
  std::vector<Row> rows;
  for (const NamedFile& file : kNamedFiles) {
    for (Planted planted : {Planted::Fifo, Planted::Folder, Planted::Link, Planted::Dangling}) {
      Row row;
      row.strLabel = std::string(file.szTask) + " at a " + NameOf(planted);
      row.task = Rooted(file.szTask);
      row.prepare = [planted](const std::string& a_root) { Plant(a_root, planted); };
      const bool link = planted == Planted::Link || planted == Planted::Dangling;
      if (planted == Planted::Fifo) row.strFifo = "named";
      if (link && file.szWritten) {
        row.strAnswer = file.szAccepted;
        row.blRefused = false;
        const std::string written = file.szWritten;
        row.check = [written](const std::string& a_root) { ExpectLinkReplaced(a_root, written); };
      } else if (link) {
        row.strAnswer = file.szAccepted;
      } else {
        row.strAnswer = "fail";
        row.strLogged = "not a regular file...<";
      }
      rows.push_back(row);
    }
  }
  // The history conversion writes its files into the destination, under
  // names it picks: a FIFO or a link there is never written through, and a
  // FIFO as the source or the destination blocks nothing.
  for (const char* task : {"<export><id>historytoxml</id><source>{root}/named</source><destination>{root}/dst"
                           "</destination></export>",
                           "<export><id>historytoxml</id><source>{root}/src</source><destination>{root}/named"
                           "</destination></export>"}) {
    Row row;
    row.strLabel = std::string(task) + " at a fifo";
    row.task = Rooted(task);
    row.prepare = [](const std::string& a_root) {
      Plant(a_root, Planted::Fifo);
      ASSERT_EQ(0, mkdir((a_root + "/src").c_str(), 0755));
      WriteFileText(a_root + "/src/Model_SN1.hst", "no history");
      ASSERT_EQ(0, mkdir((a_root + "/dst").c_str(), 0755));
    };
    row.strFifo = "named";
    row.strAnswer = "success";
    rows.push_back(row);
  }
  {
    Row row;
    row.strLabel = "historytoxml into a destination whose first name is a dangling link";
    row.task = Rooted("<export><id>historytoxml</id><source>{root}/src</source><destination>{root}/dst"
                      "</destination></export>");
    row.prepare = [](const std::string& a_root) {
      WriteFileText(a_root + "/victim", kVictim);
      ASSERT_EQ(0, mkdir((a_root + "/src").c_str(), 0755));
      WriteFileText(a_root + "/src/Model_SN1.hst", "no history");
      ASSERT_EQ(0, mkdir((a_root + "/dst").c_str(), 0755));
      ASSERT_EQ(0, symlink((a_root + "/missing").c_str(), (a_root + "/dst/Model_SN1.000000.xml").c_str()));
    };
    row.strAnswer = "success";
    row.check = [](const std::string& a_root) {
      EXPECT_FALSE(FileExists(a_root + "/missing")) << "written through the link";
    };
    rows.push_back(row);
  }
  return rows;
}

// The log package is written whole at the name the host gives, as the other
// exports are.  Each package gathers the logs: a few rows only.
std::vector<Row> PackageRows() {
  std::vector<Row> rows;
  const char* task = "<export><id>rulog</id><modeldir>simduplex</modeldir><filename>{root}/named</filename></export>";
  for (Planted planted : {Planted::Fifo, Planted::Folder, Planted::Link, Planted::Dangling}) {
    Row row;
    row.strLabel = std::string(task) + " at a " + NameOf(planted);
    row.task = Rooted(task);
    row.prepare = [planted](const std::string& a_root) { Plant(a_root, planted); };
    if (planted == Planted::Fifo) row.strFifo = "named";
    if (planted == Planted::Link || planted == Planted::Dangling) {
      row.strAnswer = "success";
      row.blRefused = false;
      row.check = [](const std::string& a_root) { ExpectLinkReplaced(a_root, "VSQPKG01"); };
    } else {
      row.strAnswer = "fail";
      row.strLogged = "not a regular file...<";
    }
    rows.push_back(row);
  }
  return rows;
}

// ---------------------------------------------------------------------------
// One row, in the child that runs it.

class DataHost : public hostroad::Host {
 public:
  DataHost(const std::string& a_root) : hostroad::Host(a_root, kModel, Options()) {}

  static hostroad::HostOptions Options() {
    hostroad::HostOptions options;
    options.blComponent = false;
    options.blDataEntry = true;
    return options;
  }

  // A task with its own envelope, through the same export.
  std::string Raw(const std::string& a_task) {
    void* library = dlopen((Root() + "/opt/velmora/" + kModel + "/libdrv.so").c_str(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_NE(nullptr, library);
    auto entry = library ? reinterpret_cast<hostroad::EntryFn>(dlsym(library, "DataEntry")) : nullptr;
    EXPECT_NE(nullptr, entry);
    const char* reply = entry ? entry(a_task.c_str()) : nullptr;
    if (library) dlclose(library);
    return reply ? reply : "";
  }
};

// The task, on a thread of its own when it may block on a FIFO: should it
// not end within a generous time, the guard opens the FIFO's other end for
// as long as it takes, so that the row ends and fails clearly.
std::string Send(DataHost* a_phost, const Row& a_row) {
  auto send = [&] {
    const std::string task = a_row.task(a_phost->Root());
    return a_row.blRawEnvelope ? a_phost->Raw(task) : a_phost->Data(task);
  };
  if (a_row.strFifo.empty()) return send();
  const std::string fifo = a_phost->Root() + "/" + a_row.strFifo;
  std::string reply;
  std::atomic<bool> done{false};
  std::thread worker([&] {
    reply = send();
    done = true;
  });
  for (int waited = 0; waited < 20000 && !done; waited += 10) usleep(10000);
  const bool blocked = !done;
  std::vector<int> ends;
  while (!done) {
    // A reader releases a writer's open; a writer a reader's.  The ends stay
    // open (and are drained) until the task is over.
    for (int flags : {O_RDONLY, O_WRONLY}) {
      const int fd = open(fifo.c_str(), flags | O_NONBLOCK | O_CLOEXEC);
      if (fd >= 0) ends.push_back(fd);
    }
    char sink[4096];
    for (int fd : ends)
      while (read(fd, sink, sizeof sink) > 0) {
      }
    usleep(50000);
  }
  worker.join();
  for (int fd : ends) close(fd);
  EXPECT_FALSE(blocked) << "the task waited on the FIFO for 20 s, until the guard opened its other end";
  return reply;
}

void RunRow(const Row& a_row) {
  SCOPED_TRACE(a_row.strLabel.size() > 300 ? a_row.strLabel.substr(0, 300) + "..." : a_row.strLabel);
  hostroad::RunInChild([&](const std::string& a_root) {
    // A name a task might take relative to the working folder lands here.
    ASSERT_EQ(0, chdir(a_root.c_str()));
    // A link's reply reads back with the link's own name.
    DataHost host(a_root);
    ASSERT_NO_FATAL_FAILURE(host.Install());
    ASSERT_NO_FATAL_FAILURE(host.Load());
    ASSERT_EQ("success", Status(host.Data(kOpen)));
    const std::string real = host.Data(
        "<setaccumulators><serialnumber>REAL1</serialnumber><accumulators><multifeedcount>1</multifeedcount>"
        "<paperjamcount>2</paperjamcount><othererrorcount>3</othererrorcount></accumulators></setaccumulators>");
    ASSERT_EQ("success", Status(real)) << real;
    if (a_row.prepare) {
      ASSERT_NO_FATAL_FAILURE(a_row.prepare(a_root));
    }
    const auto before = TakeSnapshot(a_root);
    const std::string reply = Send(&host, a_row);
    EXPECT_EQ(a_row.strAnswer, Status(reply)) << reply.substr(0, 2000);
    const auto after = TakeSnapshot(a_root);
    if (a_row.blRefused) {
      EXPECT_EQ("", Differences(before, after)) << "a refused task changed the layout";
    }
    if (a_row.check) a_row.check(a_root);
    if (!a_row.strLogged.empty()) {
      EXPECT_EQ(1, LinesLogged(a_root, a_row.strLogged)) << "lines holding: " << a_row.strLogged;
    }
    if (!a_row.strNotLogged.empty()) {
      EXPECT_EQ(0, LinesLogged(a_root, a_row.strNotLogged)) << a_row.strNotLogged;
    }
    // The next device list.  A failed open ends the data session, and the
    // platform services start only once per process: the devices are then
    // the folders the list would name.
    std::vector<std::string> serials;
    if (Status(host.Data(kOpen)) == "success") {
      const std::string list = host.Data("<export><id>devicelist</id><filename>" + a_root +
                                         "/table-list.xml</filename></export>");
      ASSERT_EQ("success", Status(list)) << list;
      serials = SerialsOf(ReadFileText(a_root + "/table-list.xml"));
      host.Data("<interfaceclose/>");
    } else {
      namespace fs = std::filesystem;
      for (const auto& entry : fs::directory_iterator(DataFolder(a_root)))
        if (entry.is_directory() && entry.path().filename().string()[0] != '.')
          serials.push_back(entry.path().filename().string());
    }
    std::vector<std::string> devices = a_row.devices;
    std::sort(serials.begin(), serials.end());
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(devices, serials) << "the devices listed";
    host.CheckReplies();
  });
}

struct Table {
  const char* szName;
  std::vector<Row> (*pfnRows)();
};

const Table kTables[] = {
    {"Texts", TextRows}, {"Serials", SerialRows}, {"Numbers", NumberRows}, {"Blanks", BlankRows},
    {"Files", FileRows}, {"Package", PackageRows},
};

void PrintTo(const Table& a_table, std::ostream* a_pstream) { *a_pstream << a_table.szName; }

class HostDataEntry : public ::testing::TestWithParam<Table> {};

TEST_P(HostDataEntry, AHostileTaskIsRefusedAndChangesNothingOrDoesWhatItSays) {
  for (const Row& row : GetParam().pfnRows()) RunRow(row);
}

INSTANTIATE_TEST_SUITE_P(Rows, HostDataEntry, ::testing::ValuesIn(kTables),
                         [](const ::testing::TestParamInfo<Table>& a_info) { return std::string(a_info.param.szName); });

// ---------------------------------------------------------------------------
// DriverEntry's firmware download: its data size and offset are numbers of
// an int's range from 0, or the task is refused and reaches no device.

TEST(HostDownloadBegin, ADataSizeOrOffsetThatIsNoNumberOfItsRangeIsRefused) {
  hostroad::RunInChild([&](const std::string& a_root) {
    ASSERT_EQ(0, chdir(a_root.c_str()));
    hostroad::Host host(a_root, kModel);
    ASSERT_NO_FATAL_FAILURE(host.Start());
    ASSERT_EQ("success", Status(host.Driver("<sessionbegin><language>en_usa</language></sessionbegin>")));
    // The download tasks the device received from the one numbered a_iFrom on.
    auto downloads = [&](int a_iFrom) {
      int count = 0;
      for (int i = a_iFrom; i < host.Device().pfnTaskCount(); i++)
        if (host.Device().pfnTask(i) && strstr(host.Device().pfnTask(i), "download")) count++;
      return count;
    };
    auto task = [&](const std::string& a_size, const std::string& a_offset) {
      return "<downloadbegin><datafile><filename>" + a_root + "/firmware.bin</filename><datasize>" + a_size +
             "</datasize><dataoffset>" + a_offset + "</dataoffset></datafile></downloadbegin>";
    };
    struct Case {
      std::string strSize, strOffset, strElement;
    };
    std::vector<Case> refused;
    const char* const kRefused[] = {"-1", "2147483648", "4294967296", "99999999999999999999999", "abc", "12abc", "",
                                    " ", "\v7", "\f7", "\xc2\xa0" "7", "7x"};
    for (const char* value : kRefused) {
      refused.push_back({value, "0", "datasize"});
      refused.push_back({"10", value, "dataoffset"});
    }
    for (const Case& c : refused) {
      SCOPED_TRACE(task(c.strSize, c.strOffset));
      const int tasks = host.Device().pfnTaskCount();
      const std::string reply = host.Driver(task(c.strSize, c.strOffset));
      EXPECT_EQ("fail", Status(reply)) << reply;
      EXPECT_EQ(0, downloads(tasks)) << "a refused task reached the device";
      host.Driver("<downloadend/>");
    }
    EXPECT_EQ((int)(sizeof kRefused / sizeof kRefused[0]), LinesLogged(a_root, "datasize refused, not a number"));
    EXPECT_EQ((int)(sizeof kRefused / sizeof kRefused[0]), LinesLogged(a_root, "dataoffset refused, not a number"));
    for (const char* size : {"0", "10", "2147483647", " 7", "7 ", "\n\t7\n"}) {
      const int tasks = host.Device().pfnTaskCount();
      const std::string reply = host.Driver(task(size, size));
      EXPECT_EQ("success", Status(reply)) << reply;
      EXPECT_LE(1, downloads(tasks)) << "the download did not reach the device";
      host.Driver("<downloadend/>");
    }
    host.CheckReplies();
  });
}

}  // namespace
