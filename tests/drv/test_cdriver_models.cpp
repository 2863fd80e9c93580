// The driver object's road on each simulated model, its interface opened
// through the model's device-manager and image-processing stand-ins: the
// open's reply and debug switches, decisions taken from the task's command
// elements, and the static-address road through the model's own library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "db/db_cdbenum.h"
#include "tests/drv/test_drv_scan_support.h"

using drvtest::Element;
using drvtest::Field;
using drvtest::Status;
using drvtest::Task;

namespace {

class ModelRoadTest : public drvtest::DriverSessionTest, public testing::WithParamInterface<const char*> {
 protected:
  std::string Run(const std::string& a_task, bool* a_pblDestroy = nullptr) {
    const char* reply = nullptr;
    const bool destroy = m_driver->DriverEntry(a_task.c_str(), &reply);
    if (a_pblDestroy) *a_pblDestroy = destroy;
    EXPECT_NE(nullptr, reply);
    const std::string text = reply ? reply : "";
    EXPECT_TRUE(drvtest::WellFormed(m_dir, text)) << text;
    return text;
  }

  // The interface opened on the model with the children given besides the
  // simulation; gives the reply.
  std::string OpenWith(const std::string& a_children) {
    PrepareModel(GetParam());
    if (HasFatalFailure()) return "";
    return Run(Task(1, "<interfaceopen>" + a_children + "<simulate><simulation>on</simulation><simmodel>" +
                           GetParam() + "</simmodel></simulate></interfaceopen>"));
  }

  // The commands the model's device library received, by name.
  std::vector<std::string> DeviceCommands(const std::string& a_command) {
    std::vector<std::string> found;
    for (const std::string& task : m_device->Tasks())
      if (task.find("<" + a_command + ">") != std::string::npos) found.push_back(task);
    return found;
  }
};

// The reply names the event to wait on and the caller's folder of the
// profile directory, which the open made.
TEST_P(ModelRoadTest, TheOpenNamesTheEventAndTheCallersProfileFolder) {
  Cfg(OS_CFGTAG_USERROOTDIRECTORY, m_dir / "user");
  const std::string reply = OpenWith("<callername>scanapp</callername>");
  ASSERT_EQ("success", Status(reply)) << reply;
  EXPECT_NE("", Element(Element(reply, "reporteventname"), "eventname")) << reply;
  const std::string folder = Element(Element(reply, "reportinterface"), "profiledirectory");
  ASSERT_GT(folder.size(), 8u) << reply;
  EXPECT_EQ(m_dir / "user/profiles/scanapp", folder);
  EXPECT_TRUE(testsupport::FileExists(folder)) << folder;
  EXPECT_EQ(1u, DeviceCommands("interfaceopen").size());
  bool destroy = false;
  EXPECT_EQ("success", Status(Run(Task(2, "<interfaceclose/>"), &destroy)));
  EXPECT_TRUE(destroy);
}

// "custom" hands the level to the debug log; "on" switches it to 1 and
// keeps the level only as the stored one.
TEST_P(ModelRoadTest, TheLoggingLevelFollowsTheLoggingMode) {
  const struct {
    const char* szLogging;
    int iDebugLevel;
  } cases[] = {{"custom", 3}, {"on", 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.szLogging);
    m_log->SetDebugLevel(0);
    const std::string reply = OpenWith(std::string("<debug><logging>") + c.szLogging +
                                       "</logging><logginglevel>3</logginglevel></debug>");
    ASSERT_EQ("success", Status(reply)) << reply;
    EXPECT_EQ(c.iDebugLevel, m_log->GetDebugLevel());
    EXPECT_EQ("success", Status(Run(Task(2, "<interfaceclose/>"))));
    m_driver.reset();
  }
}

// Only the task's command elements count: the first of two commands in
// the command table decides, text inside a value is no command, and a task
// without an id runs nothing.
TEST_P(ModelRoadTest, CommandsAreTakenFromTheTasksElements) {
  ASSERT_EQ("success", Status(OpenWith("<callername>scanapp</callername>")));
  // <get> comes before <sessionbegin> in the table and has no row while
  // the interface is only open.
  const std::string two = Run(Task(2, "<sessionbegin/><get><id>resolution</id></get>"));
  EXPECT_EQ("invalidstate", Status(two));
  EXPECT_EQ(2, Field(two, "reply"));
  EXPECT_TRUE(DeviceCommands("sessionbegin").empty());

  const std::string withoutId = Run(Task(-1, "<sessionbegin/>"));
  EXPECT_EQ("fail", Status(withoutId));
  EXPECT_TRUE(DeviceCommands("sessionbegin").empty());

  const std::string unparsed = Run("<task bytes='00000000000000000000' id='00000000000000000007'><get>");
  EXPECT_EQ("fail", Status(unparsed));
  EXPECT_EQ(7, Field(unparsed, "reply"));

  bool destroy = true;
  Run(Task(8, "<set><id>x</id><valuecurrent><![CDATA[<interfaceclose>]]></valuecurrent></set>"), &destroy);
  EXPECT_FALSE(destroy);
  EXPECT_TRUE(DeviceCommands("interfaceclose").empty());
  EXPECT_EQ("success", Status(Run(Task(9, "<interfaceclose/>"), &destroy)));
  EXPECT_TRUE(destroy);
  EXPECT_EQ(1u, DeviceCommands("interfaceclose").size());
}

// Only the open that made the driver object ends it when it fails: an
// open sent to an open driver is refused by the state and leaves the
// driver, and its session, as they were.
TEST_P(ModelRoadTest, OnlyTheFirstOpenEndsTheDriverWhenItFails) {
  PrepareModel(GetParam());
  if (HasFatalFailure()) return;
  bool destroy = false;
  const std::string refusedName = Run(Task(1, "<interfaceopen><callername>a/b</callername></interfaceopen>"), &destroy);
  EXPECT_EQ("badvalue", Status(refusedName)) << refusedName;
  EXPECT_TRUE(destroy);

  ASSERT_EQ("success", Status(OpenWith("<callername>scanapp</callername>")));
  const std::string open = "<interfaceopen><callername>scanapp</callername></interfaceopen>";
  for (const char* session : {"", "<sessionbegin/>"}) {
    SCOPED_TRACE(session);
    if (session[0]) {
      ASSERT_EQ("success", Status(Run(Task(3, session))));
    }
    const std::string again = Run(Task(4, open), &destroy);
    EXPECT_EQ("invalidstate", Status(again)) << again;
    EXPECT_EQ(4, Field(again, "reply"));
    EXPECT_FALSE(destroy);
  }
  EXPECT_EQ(1u, DeviceCommands("interfaceopen").size());
  EXPECT_EQ("success", Status(Run(Task(5, "<get><id>contrast</id></get>"))));
  EXPECT_EQ("success", Status(Run(Task(6, "<interfaceclose/>"), &destroy)));
  EXPECT_TRUE(destroy);
}

// A static address is answered with the device list the model's own
// library gives; the library is asked once, closed again, and no interface
// stays open.
TEST_P(ModelRoadTest, AStaticAddressAnswersTheDeviceListOnly) {
  const std::string reply =
      OpenWith("<callername>scanapp</callername><staticip><ipdns>192.0.2.9</ipdns></staticip>");
  ASSERT_EQ("success", Status(reply)) << reply;
  EXPECT_NE(std::string::npos, Element(reply, "reportdevicelist").find("192.0.2.9")) << reply;
  EXPECT_EQ(std::string::npos, reply.find("reporteventname"));
  EXPECT_EQ(std::string::npos, reply.find("reportinterface"));
  const std::vector<std::string> tasks = m_device->Tasks();
  ASSERT_EQ(2u, tasks.size());
  EXPECT_NE(std::string::npos, tasks[0].find("<staticip>"));
  EXPECT_NE(std::string::npos, tasks[1].find("<interfaceclose>"));
  EXPECT_EQ("success", Status(Run(Task(2, "<interfaceclose/>"))));
  EXPECT_EQ(2u, m_device->Tasks().size());
}

INSTANTIATE_TEST_SUITE_P(BothModels, ModelRoadTest, testing::Values("simduplex", "simsimplex"));

}  // namespace
namespace {

// A session begun on each model: every setting the model offers is read
// with a value its dictionary names, and a reset of everything answers with
// the default profile's values.
class ModelSessionTest : public drvtest::DriverSessionTest, public testing::WithParamInterface<const char*> {};

TEST_P(ModelSessionTest, EverySettingHoldsANamedValueAcrossAFullReset) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  // The host name of every setting the catalogue holds in some bin.
  std::vector<std::string> names;
  for (int id = 1; id < DB_ID_LAST; ++id) {
    for (int bin = DB_BIN_MACHINE; bin < DB_BIN_LAST; ++bin) {
      CDbDatum* datum = CDbDatum::DbDatumFind(0, id, bin);
      const DbLookup2* record = datum ? datum->GetLookup2() : nullptr;
      if (!record) continue;
      if (record->szDriverLexicon && record->szDriverLexicon[0]) names.push_back(record->szDriverLexicon);
      break;
    }
  }
  ASSERT_LT(100u, names.size());
  const auto expectNamed = [&](const char* a_szWhen) {
    for (const std::string& name : names)
      EXPECT_NE("badvalue", Status(Command("<get><id>" + name + "</id></get>"))) << a_szWhen << " " << name;
  };
  expectNamed("after the session begin");
  ASSERT_EQ("success", Status(Command("<set><id>imagecroppingmode</id><valuecurrent>fixed</valuecurrent></set>")));
  const std::string reset = Command("<reset/>");
  EXPECT_EQ("success", Status(reset)) << reset.substr(0, 400);
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reset));
  EXPECT_EQ("automatic", Element(Command("<get><id>imagecroppingmode</id></get>"), "valuecurrent"));
  expectNamed("after the reset");
}

INSTANTIATE_TEST_SUITE_P(BothModels, ModelSessionTest, testing::Values("simduplex", "simsimplex"));

}  // namespace

namespace {

class ModelCommandTest : public drvtest::DriverSessionTest, public testing::WithParamInterface<const char*> {};

// The log forms of <get>: a scanner log comes from the model's device
// library, the driver's own report is written into the log folder, and the
// reply names the file and its size.  A log the model does not list is
// refused, except the general XML report.
TEST_P(ModelCommandTest, TheLogFormsNameTheCollectedFile) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  const std::string activity = Command("<get><id>logactivity</id></get>");
  EXPECT_EQ("success", Status(activity)) << activity;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, activity));
  EXPECT_EQ("logactivity", Element(activity, "id"));
  EXPECT_EQ("activity.log", Element(activity, "filename"));
  EXPECT_EQ("0", Element(activity, "datasize"));
  std::vector<std::string> asked;
  for (const std::string& task : m_device->Tasks())
    if (task.find("<getlog>") != std::string::npos) asked.push_back(Element(task, "logtype"));
  EXPECT_EQ(std::vector<std::string>{"activity"}, asked);
  // The custom log is the activity log.
  const std::string custom = Command("<get><id>logcustom1</id></get>");
  EXPECT_EQ("logcustom1", Element(custom, "id"));
  EXPECT_EQ("activity.log", Element(custom, "filename"));

  const std::string general = Command("<get><id>loggeneralxml</id></get>");
  EXPECT_EQ("success", Status(general)) << general;
  const std::string file = Element(general, "filename");
  EXPECT_EQ(m_dir / "logs/general_xml.log", file);
  ASSERT_TRUE(testsupport::FileExists(file));
  EXPECT_LT(0, atoi(Element(general, "datasize").c_str()));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, testsupport::ReadFileText(file).c_str())) << testsupport::ReadFileText(file);

  CDbEnum* types = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_LOG, DB_BIN_MACHINE));
  ASSERT_NE(nullptr, types);
  types->DeleteCurrentItem(DB_ID_LOG_ENUM_EOL);
  types->DeleteCurrentItem(DB_ID_LOG_ENUM_GENERAL_XML);
  EXPECT_EQ("fail", Status(Command("<get><id>logeol</id></get>")));
  EXPECT_EQ("success", Status(Command("<get><id>loggeneralxml</id></get>")));
}

// The device's own word for a resource held elsewhere reaches the host;
// the bracket then begins and ends as asked.
TEST_P(ModelCommandTest, AResourceHeldElsewhereIsAnsweredWithTheDevicesWord) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  const size_t before = m_device->Tasks().size();
  for (const char* word : {"busy", "notowner"}) {
    m_device->pfnAnswer("resourcebegin", word);
    EXPECT_EQ(word, Status(Command("<resourcebegin/>")));
    m_device->pfnAnswer(nullptr, nullptr);
  }
  EXPECT_EQ("success", Status(Command("<resourcebegin/>")));
  EXPECT_EQ("success", Status(Command("<resourceend/>")));
  size_t begun = 0, ended = 0;
  const std::vector<std::string> tasks = m_device->Tasks();
  for (size_t i = before; i < tasks.size(); ++i) {
    const std::string& task = tasks[i];
    begun += task.find("<resourcebegin>") != std::string::npos;
    ended += task.find("<resourceend>") != std::string::npos;
  }
  // Each refusal stops at the first half asked; the bracket that succeeds
  // begins and ends every half.
  EXPECT_LE(1u, ended);
  EXPECT_EQ(begun, ended + 2);
}

// A device that will not begin its session for this host: the reply
// carries the device's word, and the device interface stays open for the
// host's retry, which opens the session once the device lets it.  The
// host's close then closes the interface, and a new open begins a session
// as before.
TEST_P(ModelCommandTest, ADeviceThatAnswersBusyKeepsItsInterfaceForTheRetry) {
  OpenInterface(GetParam());
  if (HasFatalFailure()) return;
  for (const char* word : {"busy", "fail"}) {
    m_device->pfnAnswer(nullptr, nullptr);
    m_device->pfnAnswer("sessionbegin", word);
    const std::string reply = Command("<sessionbegin/>");
    EXPECT_EQ(word, Status(reply)) << reply;
    EXPECT_TRUE(drvtest::WellFormed(m_dir, reply));
  }
  m_device->pfnAnswer(nullptr, nullptr);
  const auto count = [&](const char* a_szCommand) {
    size_t found = 0;
    for (const std::string& task : m_device->Tasks()) found += task.find(a_szCommand) != std::string::npos;
    return found;
  };
  EXPECT_EQ(0u, count("<interfaceclose>")) << "the device interface was closed under the host";
  const std::string retried = Command("<sessionbegin/>");
  EXPECT_EQ("success", Status(retried)) << retried;
  EXPECT_NE("", Element(retried, "reportinquiry")) << retried;

  m_device->pfnAnswer("sessionbegin", "busy");
  EXPECT_EQ("success", Status(Command("<sessionend/>")));
  EXPECT_EQ("busy", Status(Command("<sessionbegin/>")));
  m_device->pfnAnswer(nullptr, nullptr);
  const char* closeReply = nullptr;
  EXPECT_TRUE(m_driver->DriverEntry(Task(++m_lTask, "<interfaceclose/>").c_str(), &closeReply));
  EXPECT_EQ("success", Status(closeReply ? closeReply : ""));
  EXPECT_LE(1u, count("<interfaceclose>"));
  EXPECT_LE(1u, count("<sessionend>")) << "the session the device had begun was not ended";

  OpenInterface(GetParam());
  if (HasFatalFailure()) return;
  const std::string reopened = Command("<sessionbegin/>");
  EXPECT_EQ("success", Status(reopened)) << reopened;
  EXPECT_NE("", Element(reopened, "reportinquiry")) << reopened;
}

// A session begun on a model whose device reports its meters leaves the
// device file of each half (feeder and flatbed) in its data folder, holding
// the meters the device gave, for readers that cannot reach the device; a
// model without meters has nothing to write.
TEST_P(ModelCommandTest, ASessionWritesTheDeviceFileOnlyOnAModelWithMeters) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  std::vector<std::string> found;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir.path()))
    if (entry.path().filename() == "device.xml") found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  if (std::string(GetParam()) != "simduplex") {
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(Logged("Our device isn't online, so we're not going to write device.xml..."));
    return;
  }
  // Each in the folder of the serial number its half reported.
  const std::vector<std::string> halves = {m_dir / "root/simduplex/data/SIM00000009/device.xml",
                                           m_dir / "root/simduplexflatbed/data/SIM00000016/device.xml"};
  ASSERT_EQ(halves, found);
  for (const std::string& file : found) {
    const std::string text = testsupport::ReadFileText(file);
    EXPECT_TRUE(drvtest::WellFormed(m_dir, text)) << text;
    // Two of the stand-in's meters (within the ranges the database gives
    // them): front lamp 56, rear exit 12.
    EXPECT_EQ("56", Element(text, "meterlampfront")) << text;
    EXPECT_EQ("12", Element(text, "meterrearexit")) << text;
  }
}

// Without a GUI the UI does not begin, and the driver stays ready for the
// host's settings.
TEST_P(ModelCommandTest, AUiThatCannotBeginLeavesTheSessionAsItWas) {
  Open(GetParam());
  if (HasFatalFailure()) return;
  EXPECT_EQ("fail", Status(Command("<uibegin><uimode>scan</uimode></uibegin>")));
  EXPECT_EQ("success", Status(Command("<set><id>imagecroppingmode</id><valuecurrent>fixed</valuecurrent></set>")));
}

INSTANTIATE_TEST_SUITE_P(BothModels, ModelCommandTest, testing::Values("simduplex", "simsimplex"));

}  // namespace
