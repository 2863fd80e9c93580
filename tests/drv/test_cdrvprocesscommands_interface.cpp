// The interface open and close handlers: identity, debug switches,
// simulation settings and device hints taken into the database, refusals of
// texts that would break a path or a task, the static-address road through a
// double of the model's device library, and the close.
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>

#include <string>

#include "db/db_cdatabase.h"
#include "drv/drv_interfacereply.h"
#include "os/os_servicesplatform.h"
#include "tests/drv/test_drv_support.h"
#include "tests/support/devicelib_install.h"

using drvtest::Element;
using drvtest::Field;
using drvtest::Status;
using drvtest::Task;
using testsupport::ReadFileText;
using testsupport::ScopedEnv;

namespace {

class InterfaceOpenTest : public drvtest::DispatchTest {
 protected:
  std::string Open(const std::string& a_body, EOSSTS* a_pstatus = nullptr) {
    m_fsm->ResetCommandFsm(DRV_STATE_CLOSED);
    return Run(Task(1, "<interfaceopen>" + a_body + "</interfaceopen>"), a_pstatus);
  }
  std::string Config(const char* a_szKey) {
    const char* text = m_database->ConfigGetString(a_szKey, DB_CONFIG_TARGET_SCANNER);
    return text ? text : "";
  }
};

TEST_F(InterfaceOpenTest, CustomLoggingTakesTheLevelAndOnKeepsItStored) {
  Open("<debug><logging>custom</logging><logginglevel>3</logginglevel></debug>");
  EXPECT_EQ(3, m_log->GetDebugLevel());
  EXPECT_EQ(3, m_database->GetDebug()->iLoggingLevel);

  Open("<debug><logging>on</logging><logginglevel>3</logginglevel></debug>");
  EXPECT_EQ(1, m_log->GetDebugLevel());
  EXPECT_EQ(3, m_database->GetDebug()->iLoggingLevel);
  EXPECT_STREQ("on", m_database->GetDebug()->szLogging);
}

TEST_F(InterfaceOpenTest, SimulationFlagsFillTheTableFromSlotZero) {
  const std::string flag = "<simflag><id>f</id><value>v</value><text>t</text></simflag>";
  Open("<simulate><simulation>on</simulation><simmodel>simduplex</simmodel>" + flag + flag + "</simulate>");
  DbSimulation* sim = m_database->GetSimulation();
  EXPECT_STREQ("simduplex", sim->szModel);
  EXPECT_STREQ("f", sim->aflag[1].szId);
  EXPECT_STREQ("t", sim->aflag[1].szText);
  EXPECT_STREQ("", sim->aflag[2].szId);
}

// A table that is full refuses the next flag, so an empty flag always
// follows the last one.
TEST_F(InterfaceOpenTest, AFlagBeyondTheTableIsRefused) {
  std::string flags;
  for (int i = 0; i <= DB_SIMULATION_FLAGS; ++i) flags += "<simflag><id>f" + std::to_string(i) + "</id></simflag>";
  EOSSTS sts = OS_STS_SUCCESS;
  EXPECT_EQ("badvalue", Status(Open("<simulate>" + flags + "</simulate>", &sts)));
  EXPECT_EQ(OS_STS_FAIL, sts);
  DbSimulation* sim = m_database->GetSimulation();
  EXPECT_STREQ("f31", sim->aflag[DB_SIMULATION_FLAGS - 1].szId);
  EXPECT_STREQ("", sim->aflag[DB_SIMULATION_FLAGS].szId);
  EXPECT_EQ(DRV_STATE_CLOSED, m_fsm->GetCurrentState());
}

TEST_F(InterfaceOpenTest, DeviceHintsAndTheDefaultCaller) {
  Open("<usenomedia>true</usenomedia><resource><devicefilename>usb:1</devicefilename>"
       "<devicefriendlyname>Scanner</devicefriendlyname><serialnumber>S1</serialnumber></resource>");
  EXPECT_EQ("rozu", Config("callername"));
  EXPECT_EQ(1, m_database->ConfigGetNumber("usenomedia", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ("usb:1", Config("devicefilename"));
  EXPECT_EQ("Scanner", Config("devicefriendlyname"));
  EXPECT_EQ("S1", Config("serialnumber"));
  // Only the exact text "true" counts.
  Open("<usenomedia>TRUE</usenomedia>");
  EXPECT_EQ(0, m_database->ConfigGetNumber("usenomedia", DB_CONFIG_TARGET_SCANNER));
}

TEST_F(InterfaceOpenTest, ImageSwitchesFollowTheSaveTags) {
  m_cfg->Set(DRV_CFGSECTION_IMAGES, DRV_CFGTAG_DEVSAVE, "TRUE");
  Open("<debug><imagesfromscanner>off</imagesfromscanner><imagestoapp>off</imagestoapp></debug>");
  EXPECT_STREQ("on", m_database->GetDebug()->szImagesFromScanner);
  EXPECT_STREQ("off", m_database->GetDebug()->szImagesToApp);
}

// The caller's name becomes a folder and an element of a task: one safe
// path component without markup that the services keep whole (they name
// their log and configuration folders by it), or the open is refused.
TEST_F(InterfaceOpenTest, UnsafeCallerNamesAreRefused) {
  const std::string tooLong(OS_SERVICES_NAME_SIZE, 'n'), folderLong(NAME_MAX, 'n'), veryLong(600, 'n');
  for (const std::string& name : {std::string(".."), std::string("a/b"), std::string("x<![CDATA[a&b]]>"),
                                  std::string("."), tooLong, folderLong, veryLong}) {
    EOSSTS sts = OS_STS_SUCCESS;
    EXPECT_EQ("badvalue", Status(Open("<callername>" + name + "</callername>", &sts))) << name;
    EXPECT_EQ(OS_STS_FAIL, sts) << name;
    EXPECT_NE(name, Config("callername"));
    EXPECT_TRUE(Logged("callername refused")) << name;
  }
  // The longest name the services keep is one.
  const std::string longest(OS_SERVICES_NAME_SIZE - 1, 'n');
  EXPECT_NE("badvalue", Status(Open("<callername>" + longest + "</callername>")));
  EXPECT_EQ(longest, Config("callername"));
}

// A caller's folder that cannot be made is not named in the reply.
TEST_F(InterfaceOpenTest, AProfileFolderThatCannotBeMadeIsNotNamed) {
  const std::string notAFolder = m_dir / "profiles";
  testsupport::WriteFileText(notAFolder, "a file, not a folder");
  Open("<callername>scanapp</callername>");
  char directory[1024];
  DrvWriteInterfaceReply(m_database.get(), "drvevent", notAFolder.c_str(), directory, sizeof directory);
  const std::string reply = m_database->GetXmlTask()->GetTaskBuffer();
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ("", Element(Element(reply, "reportinterface"), "profiledirectory")) << reply;
  EXPECT_TRUE(Logged("profile folder cannot be made...<" + notAFolder + "/scanapp>"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
}

// Without a device layer that opens, the open answers the device's word
// and stops the task; the close always answers success.
TEST_F(InterfaceOpenTest, AFailedOpenStopsAndTheCloseAnswersSuccess) {
  EOSSTS sts = OS_STS_SUCCESS;
  EXPECT_EQ("fail", Status(Open("<callername>scanapp</callername>", &sts)));
  EXPECT_EQ(OS_STS_FAIL, sts);
  EXPECT_EQ(DRV_STATE_CLOSED, m_fsm->GetCurrentState());
  m_fsm->ResetCommandFsm(DRV_STATE_INITIALIZED);
  const std::string reply = Run(Task(2, "<interfaceclose/>"));
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ(DRV_STATE_CLOSED, m_fsm->GetCurrentState());
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply));
}

// The reply of an interface that opened names the event and the caller's
// folder of the profile directory, which it makes; the default caller is
// "rozu".  Without a profile directory it names none and makes nothing.
TEST_F(InterfaceOpenTest, TheOpenReplyNamesTheEventAndTheCallersProfileFolder) {
  const std::string profiles = m_dir / "profiles";
  mkdir(profiles.c_str(), 0755);
  for (const std::string caller : {"", "scanapp"}) {
    Open(caller.empty() ? "" : "<callername>" + caller + "</callername>");
    char directory[1024];
    DrvWriteInterfaceReply(m_database.get(), "drvevent", profiles.c_str(), directory, sizeof directory);
    const std::string reply = m_database->GetXmlTask()->GetTaskBuffer();
    EXPECT_EQ("success", Status(reply));
    EXPECT_EQ(m_database->GetTaskId(), Field(reply, "id"));
    EXPECT_EQ(1, Field(reply, "reply"));
    EXPECT_EQ("drvevent", Element(Element(reply, "reporteventname"), "eventname"));
    const std::string folder = Element(Element(reply, "reportinterface"), "profiledirectory");
    const std::string expected = "/" + (caller.empty() ? std::string("rozu") : caller);
    ASSERT_GT(folder.size(), expected.size()) << reply;
    EXPECT_EQ(expected, folder.substr(folder.size() - expected.size()));
    EXPECT_TRUE(testsupport::FileExists(folder)) << folder;
    EXPECT_EQ(profiles + expected, folder);
    EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  }
  char directory[1024];
  DrvWriteInterfaceReply(m_database.get(), "drvevent", "", directory, sizeof directory);
  const std::string reply = m_database->GetXmlTask()->GetTaskBuffer();
  EXPECT_EQ("success", Status(reply));
  EXPECT_EQ("", Element(Element(reply, "reportinterface"), "profiledirectory"));
  EXPECT_FALSE(testsupport::FileExists("/rozu"));
}

// Under an ROZU host the event lives in the global namespace.
TEST(InterfaceReply, EventNamesUnderAnRozuHost) {
  struct Case {
    const char* szName;
    bool blRozu;
    const char* szExpected;
  } cases[] = {{"drvevent", true, "Global\\drvevent"}, {"global\\drvevent", true, "global\\drvevent"},
               {"GLOBAL\\x", true, "GLOBAL\\x"},       {"drvevent", false, "drvevent"},
               {nullptr, true, "Global\\"},              {"Global", true, "Global\\Global"}};
  for (const Case& c : cases) {
    char name[64];
    DrvHostEventName(c.szName, c.blRozu, name, sizeof name);
    EXPECT_STREQ(c.szExpected, name) << (c.szName ? c.szName : "(null)");
  }
  // A name that does not fit is none rather than a cut one.
  char name[64];
  DrvHostEventName(std::string(60, 'e').c_str(), true, name, sizeof name);
  EXPECT_STREQ("", name);
}

class StaticAddressTest : public InterfaceOpenTest {
 protected:
  void SetUp() override {
    InterfaceOpenTest::SetUp();
    InstallStaticDevice();
  }
  std::string Recorded() { return testsupport::FileExists(m_record) ? ReadFileText(m_record) : ""; }

  std::string m_record = m_dir / "device.tasks";
  ScopedEnv m_recordEnv{"DOUBLE_DEVICE_RECORD", m_record.c_str()};
};

TEST_F(StaticAddressTest, AnswersTheDeviceListAndLeavesNothingOpen) {
  EOSSTS sts = OS_STS_FAIL;
  const std::string reply = Open(
      "<callername>scanapp</callername><staticip><ipdns>10.0.0.7</ipdns><lockportout>5001</lockportout>"
      "<lockportin>5002</lockportin></staticip>",
      &sts);
  EXPECT_EQ(OS_STS_SUCCESS, sts);
  EXPECT_EQ(DRV_STATE_OPENED, m_fsm->GetCurrentState());
  EXPECT_EQ("success", Status(reply));
  EXPECT_NE(std::string::npos, Element(reply, "reportdevicelist").find("<ipdns>10.0.0.7</ipdns>"));
  EXPECT_EQ(std::string::npos, reply.find("reporteventname"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;

  const std::string tasks = Recorded();
  EXPECT_NE(std::string::npos, tasks.find("\t\t<callername>scanapp</callername>\n\t\t<staticip>\n"
                                          "\t\t\t<ipdns><![CDATA[10.0.0.7]]></ipdns>\n"
                                          "\t\t\t<lockportout>5001</lockportout>\n\t\t\t<lockportin>5002</lockportin>"));
  EXPECT_LT(tasks.find("<interfaceopen>"), tasks.find("<interfaceclose>"));
  // The device library was unloaded before the task ended.
  const std::string library = m_systemDirectory + "/simmodel/lib/device.so";
  EXPECT_EQ(nullptr, dlopen(library.c_str(), RTLD_NOW | RTLD_NOLOAD));
}

TEST_F(StaticAddressTest, TextsThatWouldBreakTheTaskAreRefused) {
  for (const std::string& staticip :
       {std::string("<ipdns><![CDATA[a]]]]><![CDATA[>b]]></ipdns>"),
        std::string("<ipdns>h</ipdns><lockportout><![CDATA[1</lockportout>]]></lockportout>"),
        std::string("<ipdns>h</ipdns><lockportin><![CDATA[&x]]></lockportin>")}) {
    EOSSTS sts = OS_STS_SUCCESS;
    EXPECT_EQ("badvalue", Status(Open("<staticip>" + staticip + "</staticip>", &sts))) << staticip;
    EXPECT_EQ(OS_STS_FAIL, sts);
  }
  EXPECT_EQ("", Recorded());
}

TEST_F(StaticAddressTest, AMissingLibraryIsAnsweredFailAndTheOpenStands) {
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "nomodel");
  EOSSTS sts = OS_STS_FAIL;
  EXPECT_EQ("fail", Status(Open("<staticip><ipdns>10.0.0.7</ipdns></staticip>", &sts)));
  EXPECT_EQ(OS_STS_SUCCESS, sts);
  // A model folder that is no single component is not looked into.
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "../opt/simmodel");
  EXPECT_EQ("fail", Status(Open("<staticip><ipdns>10.0.0.7</ipdns></staticip>", &sts)));
  EXPECT_EQ("", Recorded());
}

}  // namespace

namespace {

// The device-manager stand-in installed under the name "device" answers
// the static address's device list, and is closed and unloaded after.
TEST_F(InterfaceOpenTest, StaticAddressThroughTheDeviceManagerStandIn) {
  const std::string system = m_dir / "opt";
  ASSERT_TRUE(testsupport::InstallDeviceLibrary(system, "simduplex", "device"));
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_SYSTEMDIRECTORY, system.c_str());
  m_cfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_MODELDIRECTORYREAL, "simduplex");
  testsupport::DeviceLibrary standIn(system + "/simduplex/lib/device.so");
  ASSERT_TRUE(standIn.IsLoaded());
  EOSSTS sts = OS_STS_FAIL;
  const std::string reply =
      Open("<callername>scanapp</callername><staticip><ipdns>192.0.2.5</ipdns></staticip>", &sts);
  EXPECT_EQ(OS_STS_SUCCESS, sts);
  EXPECT_EQ("success", Status(reply));
  EXPECT_NE(std::string::npos, Element(reply, "reportdevicelist").find("192.0.2.5"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  const std::vector<std::string> tasks = standIn.Tasks();
  ASSERT_EQ(2u, tasks.size());
  EXPECT_NE(std::string::npos, tasks[0].find("<staticip>"));
  EXPECT_NE(std::string::npos, tasks[1].find("<interfaceclose>"));
}

}  // namespace
