// The DataEntry task protocol answered by the device data store: one
// command per task, the interface open with its version and inquiry
// reports, exports by exact id (device list checked with xmllint, a stale
// online marker listed offline and removed), the debug inquiry and
// settings, the accumulators, and the names from outside that join paths.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <memory>
#include <regex>
#include <string>

#include "tests/dev/test_cdevdata_support.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::RunProgram;
using testsupport::WriteFileText;

using devdatatest::Element;

class DataEntryTasks : public devdatatest::DevDataTest {
 protected:
  void SetUp() override {
    DevDataTest::SetUp();
    // The settings table is one per process: the store makes its own.
    m_database.reset();
    m_data = std::make_unique<CDevData>(nullptr, nullptr);
    ASSERT_TRUE(m_data->IsConstructed());
  }
  void TearDown() override {
    // The database and device facade a command made go with the close.
    if (m_data) Send("<interfaceclose/>");
    m_data.reset();
    DevDataTest::TearDown();
  }
  // The reply to one task; *a_pblDestroy tells whether the entry point
  // would destroy the store.
  std::string Send(const std::string& a_body, bool* a_pblDestroy = nullptr) {
    const std::string task = "<task bytes='00000000000000000000' id='00000000000000000042' "
                             "reply='00000000000000000000'>" + a_body + "</task>";
    const char* reply = nullptr;
    const bool destroy = m_data->DataEntry(task.c_str(), &reply);
    if (a_pblDestroy) *a_pblDestroy = destroy;
    return reply ? reply : "";
  }
  bool WellFormed(const std::string& a_file) {
    std::string output;
    return RunProgram({"xmllint", "--noout", a_file}, &output) == 0;
  }
  bool WellFormedText(const std::string& a_text) {
    const std::string file = m_dir / "reply.xml";
    WriteFileText(file, a_text);
    return WellFormed(file);
  }

  std::unique_ptr<CDevData> m_data;
};

TEST_F(DataEntryTasks, ASecondCommandInATaskEndsItWithTheFirstCommandsReply) {
  bool destroy = false;
  const std::string reply = Send("<interfaceopen><callername>tool</callername></interfaceopen><debuginquiry/>", &destroy);
  EXPECT_EQ("success", Element(reply, "status")) << reply;
  EXPECT_EQ("9.0", Element(reply, "versiondriversimple"));
  EXPECT_EQ("rulogprogress", Element(Element(reply, "supported") + reply.substr(reply.find("<supported>")), "id"));
  EXPECT_EQ(std::string::npos, reply.find("reportdebuginquiry"));
  EXPECT_TRUE(destroy) << "a failed task holding <interfaceopen> ends the store";
  EXPECT_TRUE(Logged("Detected attempt to run multiple commands in the same task..."));
  EXPECT_TRUE(WellFormedText(reply));
  EXPECT_NE(std::string::npos, reply.find("reply='00000000000000000042'"));
}

// A session that ends without interfaceclose (an open that failed, a host
// that unloads the library) takes the database and device facade its
// export made with the store: each one's creation is followed by its
// deletion.
TEST_F(DataEntryTasks, AStoreEndedWithoutCloseReleasesWhatItsCommandsMade) {
  Send("<interfaceopen><callername>tool</callername></interfaceopen>");
  Send("<export><id>rulog</id><filename>" + (m_dir / "log.pkg") + "</filename></export>");
  ASSERT_TRUE(Logged("new CDatabase")) << "the export made a database of the store's own";
  ASSERT_TRUE(Logged("new CDev")) << "and a device facade";
  m_data.reset();
  for (const char* made : {"CDatabase", "CDev"}) EXPECT_TRUE(testsupport::TrackedObjectDeleted(LogText(), made)) << made;
}

TEST_F(DataEntryTasks, ExportIdsAreExactAndTasksWithoutAHandlerGetNoReply) {
  for (const char* id : {"RULOG", "DeviceList", "nosuchid", ""}) {
    EXPECT_EQ("fail", Element(Send(std::string("<export><id>") + id + "</id></export>"), "status")) << id;
  }
  EXPECT_EQ("fail", Element(Send("<import><id>devicelist</id></import>"), "status"));
  EXPECT_EQ("fail", Element(Send("<import><id>profilelist</id></import>"), "status")) << "no file name";
  EXPECT_TRUE(Logged("Must specify a filename for <profilelist>..."));
  EXPECT_EQ("", Send("<set><username></username></set>"));
  EXPECT_EQ("", Send("<nosuchcommand/>"));
  const std::string broken = Send("<task id='00000000000000000007'><export></task>");
  EXPECT_EQ("fail", Element(broken, "status")) << broken;
  EXPECT_EQ("success", Element(Send("<interfaceclose/>"), "status"));
}

// A device folder whose online marker nobody holds is left over from a
// process that ended without removing it: the device is offline and the
// marker goes.  A device the scanner service lists is online.
TEST_F(DataEntryTasks, TheDeviceListMarksDevicesOnlineAndRemovesStaleMarkers) {
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", DeviceFolder("SN1"), DeviceFolder("SN2"), DeviceFolder(".hidden")}, nullptr));
  WriteFileText(DeviceFolder("SN1") + "/online", "");
  const std::string file = m_dir / "list.xml";
  std::string reply = Send("<export><id>devicelist</id><filename>" + file + "</filename></export>");
  ASSERT_EQ("success", Element(reply, "status")) << reply << LogText();
  EXPECT_EQ("devicelist", Element(reply, "id"));
  EXPECT_EQ(file, Element(reply, "filename"));
  const std::string list = ReadFileText(file);
  EXPECT_EQ(std::to_string(list.size()), Element(reply, "size"));
  EXPECT_TRUE(WellFormed(file)) << list;
  EXPECT_EQ(2u, testsupport::CountOf(list, "<device>"));
  EXPECT_EQ(std::string::npos, list.find("<deviceonline>true</deviceonline>"));
  EXPECT_FALSE(FileExists(DeviceFolder("SN1") + "/online"));

  const std::string lists = m_dir / "common/vsscannerservice/lists";
  Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "common");
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", lists}, nullptr));
  WriteFileText(lists + "/simduplex.pnp.list", "<serialnumber><![CDATA[SN2]]></serialnumber>");
  reply = Send("<export><id>devicelist</id></export>");
  ASSERT_EQ("success", Element(reply, "status"));
  const std::string made = Element(reply, "filename");
  const std::string logs = g_poscfg->Get(OS_CFGSECTION_MAIN, OS_CFGTAG_LOGDIRECTORY);
  EXPECT_EQ(0u, made.find(logs + "/tmp/exp")) << made;
  EXPECT_TRUE(WellFormed(made));
  EXPECT_NE(std::string::npos, ReadFileText(made).find("<deviceonline>true</deviceonline>"));
}

TEST_F(DataEntryTasks, TheDebugInquiryAndSettingsAnswerThroughTasks) {
  const std::string inquiry = Send("<debuginquiry/>");
  EXPECT_EQ("success", Element(inquiry, "status"));
  EXPECT_TRUE(WellFormedText(inquiry)) << inquiry;
  for (const char* type : {"twain", "wia", "rozu", "driver", "connection"})
    EXPECT_NE(std::string::npos, inquiry.find(std::string("<value>") + type + "</value>")) << type;
  EXPECT_EQ("4294967295", Element(inquiry, "rangemax"));

  EXPECT_EQ("success", Element(Send("<debugset><debugtypes><value>Driver</value></debugtypes>"
                                    "<logginglevel>3</logginglevel></debugset>"),
                               "status"));
  const std::string read = Send("<debugget/>");
  EXPECT_EQ("success", Element(read, "status"));
  EXPECT_EQ("driver", Element(read, "value")) << read;
  EXPECT_EQ("3", Element(read, "logginglevel"));
  EXPECT_EQ("false", Element(read, "mismatch"));

  EXPECT_EQ("", Send("<debugset><debugtypes><value>everything</value></debugtypes></debugset>"));
  EXPECT_TRUE(Logged("<debugtypes><value> is not supported <everything>"));
}

TEST_F(DataEntryTasks, AccumulatorsAreWrittenForTheSerialNumber) {
  const std::string reply = Send("<setaccumulators><serialnumber>SN7</serialnumber><accumulators>"
                                 "<multifeedcount>4</multifeedcount><paperjamcount>2</paperjamcount>"
                                 "</accumulators></setaccumulators>");
  EXPECT_EQ("success", Element(reply, "status")) << LogText();
  const std::string file = DeviceFolder("SN7") + "/accumulators.xml";
  EXPECT_TRUE(WellFormed(file));
  EXPECT_NE(std::string::npos, ReadFileText(file).find("4"));
}

// Names from a task that join paths which are written, deleted or packed:
// a user of this machine, a model installed here, a history destination.
TEST_F(DataEntryTasks, NamesFromOutsideThatJoinPathsAreRefused) {
  bool destroy = false;
  EXPECT_EQ("fail", Element(Send("<interfaceopen><username>../../etc</username></interfaceopen>", &destroy), "status"));
  EXPECT_TRUE(destroy);
  EXPECT_TRUE(Logged("unknown user name...<../../etc>"));
  EXPECT_EQ("fail", Element(Send("<interfaceopen><username>no-such-user-here</username></interfaceopen>"), "status"));

  const std::string outside = m_dir / "root/x";
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", outside + "/rulog_data"}, nullptr));
  WriteFileText(outside + "/rulog_data/keep.txt", "keep");
  for (const char* model : {"../x", "x", "/tmp"}) {
    const std::string reply = Send(std::string("<export><id>rulog</id><modeldir>") + model + "</modeldir><filename>" +
                                   std::string(m_dir / "p.pkg") + "</filename></export>");
    EXPECT_EQ("fail", Element(reply, "status")) << model;
  }
  EXPECT_EQ("keep", ReadFileText(outside + "/rulog_data/keep.txt")) << "nothing was deleted";
  EXPECT_TRUE(Logged("SaveLog: not an installed model folder...<../x>"));

  const std::string source = m_dir / "histories";
  ASSERT_EQ(0, RunProgram({"mkdir", "-p", source}, nullptr));
  EXPECT_EQ("fail", Element(Send("<export><id>historytoxml</id><source>" + source + "</source></export>"), "status"));
  // No component of that name: nothing written, and answered fail.
  EXPECT_EQ("fail",
            Element(Send("<forceset><dll>..</dll><section>s</section><tag>t</tag><text>1</text></forceset>"), "status"));
  EXPECT_TRUE(Logged("not a known component...<..>"));
  EXPECT_FALSE(FileExists(m_dir / "root/const.ini"));
}

}  // namespace
