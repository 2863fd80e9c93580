// The four task entry points as a host meets them: the stand-in host loads
// the library from a private installation and sends files of tasks, each
// run in a process of its own (the platform services start once per
// process).  Every reply is read back by xmllint.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "os/os_cosxmltask.h"
#include "tests/drv/test_drv_support.h"
#include "tests/support/devicelib_install.h"
#include "tests/support/zibro_standin.h"

using drvtest::Element;
using drvtest::Status;
using drvtest::Task;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::TempDir;
using testsupport::WriteFileText;

namespace {

const char kOpenStatic[] = "<interfaceopen><callername>scanapp</callername><staticip><ipdns>10.0.0.7</ipdns>"
                           "</staticip></interfaceopen>";

// A model folder of a private installation: the library, the device-event
// library beside it and the model's device library, all links into the
// build; the override file moves the whole layout into the folder.
class EntryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string company = m_dir / "opt/velmora", model = company + "/simmodel";
    for (const std::string& folder : {m_dir / "opt", company, model, model + "/lib"}) mkdir(folder.c_str(), 0755);
    const std::string build = DRV_LIBRARY_PATH;
    const std::string buildDir = build.substr(0, build.rfind('/'));
    m_library = model + "/libdrv.so";
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, m_library.c_str()));
    ASSERT_EQ(0, symlink((buildDir + "/devnotify.dll.so").c_str(), (model + "/devnotify.dll.so").c_str()));
    ASSERT_EQ(0, symlink(DRV_DOUBLES_DIR "/staticdevice.so", (model + "/lib/device.so").c_str()));
    WriteFileText(m_dir / "override.ini", "[main]\nroot=" + m_dir.path() + "\nwriteable=" + m_dir.path() + "\n");
    WriteFileText(m_dir / "osxml.xml",
                  "<arguments><uniquename>drv</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>");
  }

  // Runs the host over steps of (entry, tasks); gives each reply in order.
  std::vector<std::string> Host(const std::vector<std::pair<std::string, std::vector<std::string>>>& a_steps,
                                const std::vector<std::string>& a_env = {}) {
    std::vector<std::string> args = {DRV_HOST_PATH, m_library, "osxml", m_dir / "osxml.xml"};
    for (const auto& step : a_steps) {
      const std::string file = m_dir / ("tasks" + std::to_string(++m_iFiles) + ".xml");
      std::string text;
      for (const std::string& task : step.second) text += task + "\n----\n";
      WriteFileText(file, text);
      args.insert(args.end(), {"tasks", step.first, file});
    }
    std::vector<std::string> env = {"VSQ_OVERRIDEINI=" + (m_dir / "override.ini")};
    env.insert(env.end(), a_env.begin(), a_env.end());
    std::string out;
    EXPECT_EQ(0, RunProgram(args, &out, env)) << out;
    std::vector<std::string> replies;
    static const std::regex kHeader("(DriverEntry|DataEntry|DeviceEvent|LogCollector) reply:\n");
    std::sregex_token_iterator piece(out.begin(), out.end(), kHeader, -1), end;
    for (++piece; piece != end; ++piece) replies.push_back(*piece);
    for (const std::string& reply : replies) EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
    return replies;
  }

  TempDir m_dir;
  std::string m_library;
  int m_iFiles = 0;
};

const char* const kEntries[] = {"DriverEntry", "DataEntry", "DeviceEvent", "LogCollector"};

TEST_F(EntryTest, ClosedEntriesAnswerTheConstantReplies) {
  std::vector<std::pair<std::string, std::vector<std::string>>> steps;
  for (const char* entry : kEntries)
    steps.push_back({entry, {Task(0, "<interfaceclose/>"), Task(1, "<get><id>eventlist</id></get>")}});
  const std::vector<std::string> replies = Host(steps);
  ASSERT_EQ(8u, replies.size());
  for (size_t i = 0; i < replies.size(); i += 2) {
    EXPECT_EQ(std::string(COsXmlTask::ReportStatusSuccess()) + "\n", replies[i]) << kEntries[i / 2];
    EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[i + 1]) << kEntries[i / 2];
  }
}

// The services start once per process: a driver closed cannot open again,
// nor can another entry afterwards.
TEST_F(EntryTest, ADriverClosedCannotOpenAgain) {
  const std::vector<std::string> replies =
      Host({{"DriverEntry", {Task(1, kOpenStatic), Task(2, "<interfaceclose/>"), Task(3, kOpenStatic)}},
            {"DeviceEvent", {Task(4, "<interfaceopen/>")}}});
  ASSERT_EQ(4u, replies.size());
  EXPECT_EQ("success", Status(replies[0]));
  EXPECT_NE(std::string::npos, Element(replies[0], "reportdevicelist").find("10.0.0.7"));
  EXPECT_EQ("success", Status(replies[1]));
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[2]);
  EXPECT_EQ("fail", Status(replies[3]));
}

// Device data that DataEntry made of its own keeps DriverEntry closed for
// the rest of the process; DataEntry itself closes as any entry does.
TEST_F(EntryTest, DriverEntryStaysClosedOnceDataEntryMadeItsOwnData) {
  const std::vector<std::string> replies =
      Host({{"DataEntry", {Task(1, "<interfaceopen/>")}},
            {"DriverEntry", {Task(2, kOpenStatic)}},
            {"DataEntry", {Task(3, "<interfaceclose></interfaceclose>"), Task(4, "<interfaceclose/>"), Task(5, "<get/>")}}});
  ASSERT_EQ(5u, replies.size());
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[1]);
  std::string found;
  EXPECT_EQ(0, RunProgram({"grep", "-rlF", "Cannot use DriverEntry after DataEntry has been used...", m_dir.path()},
                          &found));
  EXPECT_EQ("success", Status(replies[2]));
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusSuccess()) + "\n", replies[3]);
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[4]);
}

// The self-closing <interfaceclose/> closes DataEntry as the long form
// does: its device data goes with the services reference it held, and the
// services, once stopped, refuse the next open.
TEST_F(EntryTest, DataEntryClosesOnTheSelfClosingElement) {
  const std::vector<std::string> replies =
      Host({{"DataEntry", {Task(1, "<interfaceopen/>"), Task(2, "<interfaceclose/>"), Task(3, "<interfaceopen/>")}}});
  ASSERT_EQ(3u, replies.size());
  EXPECT_EQ("success", Status(replies[0]));
  EXPECT_EQ("success", Status(replies[1]));
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[2]) << "the services stopped with the close";
  std::string log;
  ASSERT_EQ(0, RunProgram({"grep", "-rlF", "new CDevData", m_dir.path()}, &log));
  const std::string text = ReadFileText(log.substr(0, log.find('\n')));
  EXPECT_TRUE(testsupport::TrackedObjectDeleted(text, "CDevData"));
  EXPECT_NE(std::string::npos, text.find("OsServicesStop")) << "the services were stopped";
}

// A host that unloads the library without closing DataEntry: the device
// data DataEntry made, with the database and device facade its export
// made, go with the library, and the services stop.
TEST_F(EntryTest, DataEntryLeftOpenIsReleasedWhenTheLibraryUnloads) {
  const std::vector<std::string> replies =
      Host({{"DataEntry", {Task(1, "<interfaceopen/>"),
                           Task(2, "<export><id>rulog</id><filename>" + (m_dir / "log.pkg") + "</filename></export>")}}});
  ASSERT_EQ(2u, replies.size());
  EXPECT_EQ("success", Status(replies[0]));
  std::string log;
  ASSERT_EQ(0, RunProgram({"grep", "-rlF", "new CDatabase", m_dir.path()}, &log)) << "no database was made";
  const std::string text = ReadFileText(log.substr(0, log.find('\n')));
  for (const char* made : {"CDevData", "CDatabase", "CDev"})
    EXPECT_TRUE(testsupport::TrackedObjectDeleted(text, made)) << made;
  EXPECT_NE(std::string::npos, text.find("OsServicesStop")) << "the services were stopped";
}

// Two entries share the services: closing one leaves them running for the
// other.
TEST_F(EntryTest, EntriesShareTheServices) {
  const std::string record = m_dir / "devnotify.tasks";
  const std::vector<std::string> replies =
      Host({{"DriverEntry", {Task(1, kOpenStatic)}},
            {"DeviceEvent", {Task(2, "<interfaceopen/>")}},
            {"DriverEntry", {Task(3, "<interfaceclose/>")}},
            {"DeviceEvent", {Task(4, "<notify/>"), Task(5, "<interfaceclose/>"), Task(6, "<notify/>")}}},
           {"SIM_DEVNOTIFY_RECORD=" + record});
  ASSERT_EQ(6u, replies.size());
  for (size_t i = 0; i < 5; ++i) EXPECT_EQ("success", Status(replies[i])) << i;
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[5]);
  EXPECT_NE(std::string::npos, ReadFileText(record).find("<notify/>"));
}

TEST_F(EntryTest, DeviceEventLibraryInheritsThePlatformArguments) {
  const std::string record = m_dir / "devnotify.tasks";
  const std::vector<std::string> replies =
      Host({{"DeviceEvent",
             {Task(1, "<interfaceopen><callername>mon</callername></interfaceopen><status/>"),
              Task(2, "<status><![CDATA[<interfaceopen>]]></status>"), Task(3, "<interfaceclose/>")}}},
           {"SIM_DEVNOTIFY_RECORD=" + record});
  ASSERT_EQ(3u, replies.size());
  for (const std::string& reply : replies) EXPECT_EQ("success", Status(reply));
  const std::string tasks = ReadFileText(record);
  EXPECT_NE(std::string::npos,
            tasks.find("<interfaceopen><inherit>true</inherit><callername>mon</callername></interfaceopen><status/>"));
  EXPECT_EQ(1u, testsupport::CountOf(tasks, "<inherit>"));
  EXPECT_NE(std::string::npos, tasks.find("<status><![CDATA[<interfaceopen>]]></status>"));
  EXPECT_EQ(3u, testsupport::CountOf(tasks, "==== end of task ===="));
}

// A library that fails the open, or answers nothing, is unloaded: the open
// is answered fail and the entry is closed again.
TEST_F(EntryTest, DeviceEventLibraryThatFailsIsUnloaded) {
  for (const char* answer : {"fail", "none"}) {
    const std::vector<std::string> replies =
        Host({{"DeviceEvent", {Task(1, "<interfaceopen/>"), Task(2, "<interfaceclose/>"), Task(3, "<notify/>")}}},
             {std::string("SIM_DEVNOTIFY_ANSWER=") + answer});
    ASSERT_EQ(3u, replies.size()) << answer;
    EXPECT_EQ("fail", Status(replies[0])) << answer;
    EXPECT_EQ(std::string(COsXmlTask::ReportStatusSuccess()) + "\n", replies[1]) << answer;
    EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[2]) << answer;
  }
}

// The processes lsof shows holding one of the product's files.
std::set<std::string> LsofHolders() {
  static const char* const kFiles[] = {"/opt/velmora", "/usr/local/lib/twain/velmora", "/usr/local/lib/libopenusb.so",
                                       "/usr/local/lib/libtwaindsm.so"};
  std::string out;
  RunProgram({"lsof", "-F", "pn", "-n", "-w"}, &out);
  std::set<std::string> holders;
  std::istringstream lines(out);
  std::string line, pid;
  while (std::getline(lines, line)) {
    if (line[0] == 'p') pid = line.substr(1);
    if (line[0] != 'n') continue;
    for (const char* file : kFiles)
      if (line.compare(1, strlen(file), file) == 0) holders.insert(pid);
  }
  return holders;
}

// <checkfiles> names the same processes as lsof: every process lsof shows
// before and after the query, and none that it never showed.
TEST_F(EntryTest, CheckFilesAgreesWithLsof) {
  testsupport::ChildProcess holder;
  const std::string library = "/usr/local/lib/libopenusb.so";
  if (testsupport::FileExists(library)) {
    const std::string ready = m_dir / "holder.out";
    ASSERT_TRUE(holder.Start({"python3", "-c",
                              "import sys,time\nf=open('" + library + "','rb')\nprint('ready',flush=True)\n"
                              "time.sleep(300)"},
                             ready));
    ASSERT_TRUE(holder.WaitForOutput(ready, "ready", 60000));
  }
  const std::set<std::string> before = LsofHolders();
  const std::vector<std::string> replies =
      Host({{"LogCollector",
             {Task(1, "<interfaceopen/>"), Task(2, "<checkfiles/>"), Task(3, "<logbegin/>"), Task(4, "<logbegin/>"),
              Task(5, "<logend/>"), Task(6, "<interfaceclose/>")}}});
  const std::set<std::string> after = LsofHolders();
  ASSERT_EQ(6u, replies.size());
  // The fresh layout has no common folder for the collector's rendezvous
  // (the collector's start makes no folders): nothing would listen, and
  // <logbegin> says so.
  for (size_t i = 0; i < replies.size(); ++i)
    EXPECT_EQ(i == 2 || i == 3 ? "fail" : "success", Status(replies[i])) << replies[i];
  std::set<std::string> listed;
  static const std::regex kPid("<pid>([0-9]+)</pid>");
  for (std::sregex_iterator m(replies[1].begin(), replies[1].end(), kPid), end; m != end; ++m)
    listed.insert((*m)[1]);
  for (const std::string& pid : before) {
    if (after.count(pid)) {
      EXPECT_TRUE(listed.count(pid)) << "lsof shows " << pid;
    }
  }
  for (const std::string& pid : listed) EXPECT_TRUE(before.count(pid) || after.count(pid)) << "only listed " << pid;
  if (holder.pid() > 0) {
    EXPECT_TRUE(listed.count(std::to_string(holder.pid())));
  }
  EXPECT_EQ(0, drvtest::Field(replies[1], "id"));
}

}  // namespace

namespace {

// The collector does not start the services again under an open driver,
// nor stop them under it.
TEST_F(EntryTest, TheCollectorLeavesTheDriversServicesAlone) {
  const std::vector<std::string> replies =
      Host({{"DriverEntry", {Task(1, kOpenStatic)}},
            {"LogCollector", {Task(2, "<interfaceopen/>"), Task(3, "<logend/>"), Task(4, "<interfaceclose/>")}},
            {"DriverEntry", {Task(5, "<get><id>eventlist</id></get>"), Task(6, "<interfaceclose/>")}}});
  ASSERT_EQ(6u, replies.size());
  EXPECT_EQ("success", Status(replies[0]));
  for (size_t i = 1; i < 4; ++i) EXPECT_EQ("success", Status(replies[i])) << i;
  EXPECT_EQ(5, drvtest::Field(replies[4], "id"));
  EXPECT_EQ("success", Status(replies[5]));
}

}  // namespace

namespace {

// A simulated model's folder of the installation: the library beside the
// model's device-manager and image-processing stand-ins.
class ModelEntryTest : public EntryTest, public testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    EntryTest::SetUp();
    const std::string company = m_dir / "opt/velmora";
    ASSERT_TRUE(testsupport::InstallDeviceLibrary(company, GetParam(), "device"));
    ASSERT_FALSE(testsupport::InstallZibro(company, GetParam(), false).empty());
    m_library = company + "/" + GetParam() + "/libdrv.so";
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, m_library.c_str()));
  }
};

// A host's conversation on the model: the open names the event and the
// caller's profile folder; the task's command elements decide; the close
// ends the driver for good.
TEST_P(ModelEntryTest, AHostOpensAndClosesTheDriverOnTheModel) {
  const std::string open = std::string("<interfaceopen><callername>scanapp</callername><simulate><simulation>on"
                                       "</simulation><simmodel>") +
                           GetParam() + "</simmodel></simulate></interfaceopen>";
  const std::vector<std::string> replies =
      Host({{"DriverEntry",
             {Task(1, open), Task(2, "<sessionbegin/><get><id>resolution</id></get>"), Task(-1, "<sessionbegin/>"),
              "<task bytes='00000000000000000000' id='00000000000000000004'><get>",
              Task(5, "<set><id>x</id><valuecurrent><![CDATA[<interfaceclose>]]></valuecurrent></set>"),
              Task(6, "<interfaceclose/>"), Task(7, open)}}});
  ASSERT_EQ(7u, replies.size());
  EXPECT_EQ("success", Status(replies[0])) << replies[0];
  EXPECT_NE("", Element(Element(replies[0], "reporteventname"), "eventname"));
  const std::string folder = Element(Element(replies[0], "reportinterface"), "profiledirectory");
  ASSERT_GT(folder.size(), m_dir.path().size()) << replies[0];
  EXPECT_EQ(m_dir.path(), folder.substr(0, m_dir.path().size()));
  EXPECT_EQ("/scanapp", folder.substr(folder.size() - 8));
  EXPECT_TRUE(testsupport::FileExists(folder)) << folder;
  // <get> comes first in the command table and has no row while only the
  // interface is open.
  EXPECT_EQ("invalidstate", Status(replies[1]));
  EXPECT_EQ("fail", Status(replies[2]));
  EXPECT_EQ("fail", Status(replies[3]));
  EXPECT_EQ(4, drvtest::Field(replies[3], "reply"));
  EXPECT_EQ("invalidstate", Status(replies[4]));
  EXPECT_EQ(5, drvtest::Field(replies[4], "reply"));
  EXPECT_EQ("success", Status(replies[5]));
  EXPECT_EQ(std::string(COsXmlTask::ReportStatusFail()) + "\n", replies[6]);
}

// Host text that XML cannot carry (a control character, bytes that are no
// UTF-8) is kept as given and written back in uiend's report: U+FFFD
// stands in each such place, and the reply reads as XML (Host checks every
// reply with xmllint).
TEST_P(ModelEntryTest, HostTextXmlCannotCarryComesBackReplacedInTheUiEndReport) {
  const std::string r = "\xEF\xBF\xBD";
  const struct {
    std::string given;
    std::string reported;
  } texts[] = {{"a\x01" "b", "a" + r + "b"}, {"c\xFF\xFFustom", "c" + r + r + "ustom"}, {"\xC3", r}};
  for (const auto& text : texts) {
    SCOPED_TRACE(testing::PrintToString(text.given));
    const std::string open = "<interfaceopen><callername>scanapp</callername><debug><logging>" + text.given +
                             "</logging></debug><simulate><simulation>on</simulation><simmodel>" + GetParam() +
                             "</simmodel><simflag><id>f</id><value>1</value><text>" + text.given +
                             "</text></simflag></simulate></interfaceopen>";
    const std::vector<std::string> replies = Host(
        {{"DriverEntry", {Task(1, open), Task(2, "<sessionbegin/>"), Task(3, "<uiend/>"), Task(4, "<interfaceclose/>")}}});
    ASSERT_EQ(4u, replies.size());
    EXPECT_EQ("success", Status(replies[1])) << replies[1];
    EXPECT_EQ("success", Status(replies[2])) << replies[2];
    const std::string report = Element(replies[2], "reportuiend");
    EXPECT_EQ(text.reported, Element(Element(report, "debug"), "logging")) << replies[2];
    EXPECT_EQ(text.reported, Element(Element(report, "simflag"), "text")) << replies[2];
  }
}

// A number setting given a value that is no number (letters, markup in
// CDATA, digits with more after them, a sign alone, ...) is answered
// badvalue, with the setting's report, and keeps its value; a number with
// white space around it is taken, and an empty value is read as 0, as a
// number always was.  A number beyond the range is refused as before, the
// two time-outs snapping it into their range.  Each setting of the table is
// a range the model offers, tried on a driver of its own, so that no
// setting's change moves another's.
TEST_P(ModelEntryTest, ANumberSettingRefusesAValueThatIsNoNumber) {
  // (powerofftimeout, the other time-out that snaps, is not offered by the
  // simulated models.)
  const char* const kSettings[] = {"contrast",       "colorbrightness",     "binarizationthreshold",
                                   "colorsharpen",   "streakremovalaggressiveness", "backgroundadjustaggressiveness",
                                   "imageskewangle", "printerindex",        "minimumheight",
                                   "lowpowermodetimeout"};
  const char* const kNoNumbers[] = {"abc", "<![CDATA[<b>5</b>]]>", "5abc", "+", "- 5", "0x10", "1 2", "\x01" "7"};
  const std::string open = std::string("<interfaceopen><callername>scanapp</callername><simulate><simulation>on"
                                       "</simulation><simmodel>") +
                           GetParam() + "</simmodel></simulate></interfaceopen>";
  auto get = [](const std::string& a_id) { return "<get><id>" + a_id + "</id></get>"; };
  auto set = [](const std::string& a_id, const std::string& a_value) {
    return "<set><id>" + a_id + "</id><valuecurrent>" + a_value + "</valuecurrent></set>";
  };
  // The settings as the model starts them: current value and range.
  std::vector<std::string> gets = {Task(1, open), Task(2, "<sessionbegin/>")};
  for (const char* id : kSettings) gets.push_back(Task(3, get(id)));
  const std::vector<std::string> start = Host({{"DriverEntry", gets}});
  ASSERT_EQ(gets.size(), start.size());
  for (size_t i = 0; i < sizeof kSettings / sizeof kSettings[0]; ++i) {
    const std::string id = kSettings[i];
    SCOPED_TRACE(id);
    const std::string original = Element(start[i + 2], "valuecurrent");
    const std::string minimum = Element(start[i + 2], "rangemin"), maximum = Element(start[i + 2], "rangemax");
    ASSERT_NE("", minimum) << "not a range on the model: " << start[i + 2];
    const std::string other = original != minimum ? minimum : maximum;
    ASSERT_NE(original, other) << "the test needs a value to change to";
    std::vector<std::string> tasks = {Task(1, open), Task(2, "<sessionbegin/>")};
    for (const char* value : kNoNumbers) tasks.push_back(Task(3, set(id, value)));
    tasks.push_back(Task(4, get(id)));
    tasks.push_back(Task(5, set(id, "99999999999")));
    tasks.push_back(Task(6, set(id, " \t" + other + "\n ")));
    tasks.push_back(Task(7, get(id)));
    tasks.push_back(Task(8, set(id, "")));
    tasks.push_back(Task(9, set(id, "0")));
    const std::vector<std::string> replies = Host({{"DriverEntry", tasks}});
    ASSERT_EQ(tasks.size(), replies.size());
    size_t at = 2;
    for (const char* value : kNoNumbers) {
      const std::string& reply = replies[at++];
      EXPECT_EQ("badvalue", Status(reply)) << testing::PrintToString(value) << "\n" << reply;
      EXPECT_EQ(original, Element(reply, "valuecurrent")) << testing::PrintToString(value) << "\n" << reply;
    }
    EXPECT_EQ(original, Element(replies[at++], "valuecurrent")) << "nothing changed";
    const bool snaps = id == "lowpowermodetimeout";
    EXPECT_EQ("badvalue", Status(replies[at])) << replies[at];
    EXPECT_EQ(snaps ? maximum : original, Element(replies[at++], "valuecurrent"));
    EXPECT_EQ("success", Status(replies[at++])) << "a number with white space around it";
    EXPECT_EQ(other, Element(replies[at++], "valuecurrent")) << "a number with white space around it";
    EXPECT_EQ(Status(replies[at + 1]), Status(replies[at])) << "an empty value is 0\n" << replies[at] << replies[at + 1];
  }
  // In a transaction, the value that is no number undoes the sets before it.
  const std::vector<std::string> many = Host(
      {{"DriverEntry",
        {Task(1, open), Task(2, "<sessionbegin/>"),
         Task(3, "<setmany>" + set("contrast", "7") + set("colorbrightness", "7 up") + "</setmany>"),
         Task(4, get("contrast"))}}});
  ASSERT_EQ(4u, many.size());
  EXPECT_EQ("badvalue", Status(many[2])) << many[2];
  EXPECT_EQ(Element(start[2], "valuecurrent"), Element(many[3], "valuecurrent")) << many[3];
}

INSTANTIATE_TEST_SUITE_P(BothModels, ModelEntryTest, testing::Values("simduplex", "simsimplex"));

}  // namespace
