// The driver object's road on each simulated model, its interface opened
// through the model's device-manager and image-processing stand-ins: the
// open's reply and debug switches, decisions taken from the task's command
// elements, and the static-address road through the model's own library.
#include <gtest/gtest.h>

#include <string>
#include <vector>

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
