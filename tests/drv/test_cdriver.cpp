// The driver object's road of one task: every task answered, decisions
// taken from the task's command elements, the device-lock rules, and the
// event-list poll answered with no lock while another task runs.
#include <gtest/gtest.h>

#include <pugixml.hpp>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "db/db_cdbenum.h"
#include "drv/drv_cdriver.h"
#include "tests/drv/test_drv_support.h"

using drvtest::Field;
using drvtest::Status;
using drvtest::Task;
using testsupport::FileExists;
using testsupport::ScopedEnv;

namespace {

class DriverTest : public drvtest::DriverObjectTest {
 protected:
  std::string Run(const std::string& a_task, bool* a_pblDestroy = nullptr) {
    const char* reply = nullptr;
    const bool destroy = m_driver->DriverEntry(a_task.c_str(), &reply);
    if (a_pblDestroy) *a_pblDestroy = destroy;
    EXPECT_NE(nullptr, reply);
    return reply ? reply : "";
  }

  // Opens the driver through the static-address road, which needs no
  // device layer.
  void Open() {
    InstallStaticDevice();
    ASSERT_EQ("success", Status(Run(Task(1, "<interfaceopen><staticip><ipdns>h</ipdns></staticip></interfaceopen>"))));
  }

};

// A task that writes no reply is answered on its own, never with the
// previous task's reply.
TEST_F(DriverTest, EveryTaskGetsAReplyOfItsOwn) {
  const std::string refused = Run(Task(5, "<sessionbegin/>"));
  ASSERT_EQ("invalidstate", Status(refused));
  ASSERT_EQ(5, Field(refused, "reply"));

  const std::string withoutId = Run(Task(-1, "<sessionend/>"));
  EXPECT_EQ("fail", Status(withoutId));
  EXPECT_EQ(0, Field(withoutId, "reply"));
  EXPECT_FALSE(Logged("command not carried out...<sessionend>"));

  const std::string unparsed = Run("<task bytes='00000000000000000000' id='00000000000000000009'><get>");
  EXPECT_EQ("fail", Status(unparsed));
  EXPECT_EQ(9, Field(unparsed, "reply"));
  EXPECT_EQ(Field(refused, "id") + 2, Field(unparsed, "id"));
  for (const std::string& reply : {refused, withoutId, unparsed}) EXPECT_TRUE(drvtest::WellFormed(m_dir, reply));
}

TEST_F(DriverTest, TextInsideAValueIsNoCommand) {
  bool destroy = true;
  Run(Task(1, "<set><id>x</id><valuecurrent><![CDATA[<interfaceclose>]]></valuecurrent></set>"), &destroy);
  EXPECT_FALSE(destroy);
  // A failed open ends the driver, a close always does.
  Run(Task(2, "<interfaceopen><callername>scanapp</callername></interfaceopen>"), &destroy);
  EXPECT_TRUE(destroy);
}

TEST_F(DriverTest, InterfaceCloseEndsTheDriverWhateverItsStatus) {
  EXPECT_NE(nullptr, m_driver->GetDrvAssistant());
  EXPECT_NE(nullptr, m_driver->GetDeviceLog());
  bool destroy = false;
  EXPECT_EQ("success", Status(Run(Task(1, "<interfaceclose/>"), &destroy)));
  EXPECT_TRUE(destroy);
}

// Before a session the device layer grants the lock without asking the
// device; a task that needs it asks for it, an export asking for status
// runs without it.  Only the export's own action counts.
TEST_F(DriverTest, ExportAskingForStatusRunsWithoutTheDeviceLock) {
  Open();
  const size_t requests = LogCount("ResourceLock...");
  Run(Task(2, "<export><action>status</action></export>"));
  EXPECT_EQ(requests, LogCount("ResourceLock..."));
  Run(Task(3, "<export><text><![CDATA[<action>status]]></text><action>save</action></export>"));
  EXPECT_LT(requests, LogCount("ResourceLock..."));
}

// A <resourcelock> that got the lock keeps it across tasks: the next task
// does not ask for it again, until <resourceunlock>.
TEST_F(DriverTest, AResourceLockIsKeptAcrossTasks) {
  Open();
  EXPECT_EQ("success", Status(Run(Task(2, "<resourcelock/>"))));
  const size_t requests = LogCount("ResourceLock...");
  const std::string reply = Run(Task(3, "<get><id>x</id></get>"));
  EXPECT_EQ(3, Field(reply, "reply"));
  EXPECT_EQ(requests, LogCount("ResourceLock..."));
  EXPECT_EQ("success", Status(Run(Task(4, "<resourceunlock/>"))));
}

// With a session open and the device not online, a task that would take
// the device lock is answered disconnected without running; the session
// end and the device-status notice still reach the dispatcher.
TEST_F(DriverTest, AnOfflineDeviceAnswersDisconnectedSaveTheSessionEndAndNotice) {
  Open();
  m_log->SetDsState(4);
  const size_t attempts = LogCount("ResourceLock failed...");
  const std::string set = Run(Task(2, "<set><id>resolution</id></set>"));
  EXPECT_EQ("disconnected", Status(set));
  EXPECT_EQ(2, Field(set, "reply"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, set)) << set;
  EXPECT_EQ(attempts, LogCount("ResourceLock failed..."));
  // A text that names the notice inside a value is no notice.
  EXPECT_EQ("disconnected",
            Status(Run(Task(3, "<set><valuecurrent><![CDATA[<notifydevicestatus>]]></valuecurrent></set>"))));
  // The session end publishes the closed session last.
  for (const char* body : {"<notifydevicestatus><deviceonline>false</deviceonline></notifydevicestatus>",
                           "<sessionend/>"})
    EXPECT_NE("disconnected", Status(Run(Task(4, body)))) << body;
  m_log->SetDsState(3);
}

TEST_F(DriverTest, TheEventPollIsAnsweredFromItsOwnReply) {
  const std::string poll = Run(Task(9, "<get><id>eventlist</id></get>", 4));
  EXPECT_EQ(9, Field(poll, "id"));
  EXPECT_EQ(4, Field(poll, "reply"));
  EXPECT_EQ("fail", Status(poll));
  // A value that looks like a poll is an ordinary task: it asks for the
  // device lock, and its reply answers it.
  const size_t requests = LogCount("ResourceLock...");
  const std::string set = Run(Task(10, "<set><valuecurrent><![CDATA[<get><id>eventlist</id></get>]]></valuecurrent></set>"));
  EXPECT_EQ(10, Field(set, "reply"));
  EXPECT_LT(requests, LogCount("ResourceLock..."));
}

// The envelope's 20-digit numbers are polls' numbers up to 64 bits, echoed
// whole; a number beyond 64 bits makes no poll.
TEST_F(DriverTest, ThePollEchoesEnvelopeNumbersOfSixtyFourBits) {
  struct Case {
    const char* szId;
    const char* szReply;
    bool blPoll;
  };
  const Case cases[] = {
      {"00000000003000000000", "00000000003000000000", true},
      {"00000000000000000007", "18446744073709551615", true},
      {"00000000002147483648", "00000000000000000001", true},
      {"99999999999999999999", "00000000000000000001", false},
      {"00000000000000000001", "18446744073709551616", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.szId) + " " + c.szReply);
    const std::string task = std::string("<task bytes='00000000000000000000' id='") + c.szId + "' reply='" +
                             c.szReply + "'><get><id>eventlist</id></get></task>";
    const std::string reply = Run(task);
    EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
    if (c.blPoll) {
      EXPECT_EQ("fail", Status(reply)) << "a poll with no event pending";
      EXPECT_NE(std::string::npos, reply.find(std::string("id='") + c.szId + "'")) << reply;
      EXPECT_NE(std::string::npos, reply.find(std::string("reply='") + c.szReply + "'")) << reply;
    } else {
      // Refused as a poll and answered on the ordinary road, which a
      // closed driver refuses too.
      EXPECT_NE("success", Status(reply)) << reply;
      for (const char* beyond : {"99999999999999999999", "18446744073709551616"})
        EXPECT_EQ(std::string::npos, reply.find(beyond)) << reply;
    }
  }
}

// A task holds the driver (its device library waits for the test); the
// poll from another thread is answered meanwhile, with its own numbers.
TEST_F(DriverTest, EventPollThreadAnswersWhileATaskRuns) {
  InstallStaticDevice();
  const std::string started = m_dir / "started", release = m_dir / "release";
  ScopedEnv startedEnv("DOUBLE_DEVICE_STARTED", started.c_str());
  ScopedEnv releaseEnv("DOUBLE_DEVICE_RELEASE", release.c_str());
  std::string openReply;
  std::thread host([&] {
    const char* reply = nullptr;
    m_driver->DriverEntry(Task(1, "<interfaceopen><staticip><ipdns>h</ipdns></staticip></interfaceopen>").c_str(), &reply);
    openReply = reply ? reply : "";
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!FileExists(started) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  ASSERT_TRUE(FileExists(started)) << "the open never reached the device library";
  const char* poll = nullptr;
  ASSERT_TRUE(m_driver->CheckForGetEvent(Task(21, "<get><id>eventlist</id></get>", 20).c_str(), &poll));
  const std::string pollReply = poll;
  testsupport::WriteFileText(release, "go");
  host.join();
  EXPECT_EQ(21, Field(pollReply, "id"));
  EXPECT_EQ(20, Field(pollReply, "reply"));
  EXPECT_EQ("success", Status(openReply));
}

}  // namespace

namespace {

// Windows on the front and rear bitonal cameras of the base window, the
// front one enabled, both offering two image formats.
void PrepareWindows(std::initializer_list<int> a_windowBins) {
  for (int bin : {DB_BIN_BITONAL_FRONT, DB_BIN_BITONAL_REAR}) {
    CDbEnum* format = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_IMAGEFORMAT, bin));
    CDbDatum* enable = CDbDatum::DbDatumFind(0, DB_ID_CAMERAENABLE, bin);
    ASSERT_TRUE(format && enable);
    format->SetAccess(DB_ACCESS_READWRITE);
    format->DeleteAllCurrentItems();
    format->AddCurrentItem(DB_ID_IMAGEFORMAT_ENUM_BW);
    format->AddCurrentItem(DB_ID_IMAGEFORMAT_ENUM_GRAY_8);
    format->SetCurrentLong(DB_ID_IMAGEFORMAT_ENUM_GRAY_8);
    enable->SetAccess(DB_ACCESS_READWRITE);
    enable->SetCurrentLong(bin == DB_BIN_BITONAL_FRONT ? 2 : 1);
  }
  CDbEnum* windowbin = static_cast<CDbEnum*>(CDbDatum::DbDatumFind(0, DB_ID_WINDOWBIN, DB_BIN_MACHINE));
  windowbin->DeleteAllCurrentItems();
  for (int item : a_windowBins) windowbin->AddCurrentItem(item);
}

TEST_F(DriverTest, WindowListReportsEachWindowWithItsFormats) {
  Open();
  PrepareWindows({DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT, DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_REAR});
  COsXmlTask task;
  ASSERT_EQ(OS_STS_SUCCESS, m_driver->CmdReportWindowList(true, &task));
  const std::string reply = task.GetTaskBuffer();
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply)) << reply;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(reply.c_str()));
  pugi::xml_node list = document.child("task").child("reportwindowlist");
  std::vector<std::string> items;
  for (pugi::xml_node item : list.children("windowitem")) {
    items.push_back(std::string(item.child_value("windowtag")) + " " + item.child_value("cameratype") + " " +
                    item.child_value("imageformat") + " " + item.child_value("windowenabled"));
    EXPECT_STREQ("imageformat", item.child("enum").child_value("id"));
    EXPECT_EQ(2, std::distance(item.child("enum").children("value").begin(), item.child("enum").children("value").end()));
  }
  EXPECT_EQ((std::vector<std::string>{"frontbitonal_00 front gray_8 true", "rearbitonal_00 rear gray_8 false"}), items);

  // As a plain element for another report, and failing whole on a bin
  // that is no camera.
  COsXmlTask plain;
  ASSERT_EQ(OS_STS_SUCCESS, m_driver->CmdReportWindowList(false, &plain));
  EXPECT_EQ(0u, std::string(plain.GetTaskBuffer()).find("\t<reportwindowlist>"));
  PrepareWindows({DB_ID_WINDOWBIN_ENUM_BASE_BITONAL_FRONT, -1});
  EXPECT_EQ(OS_STS_FAIL, m_driver->CmdReportWindowList(true, &task));
  EXPECT_EQ("fail", Status(task.GetTaskBuffer()));
  EXPECT_TRUE(Logged("unrecognized edbbin..."));
}

}  // namespace

namespace {

TEST_F(DriverTest, PnpChangesAreFilteredOnlyWhileASessionIsOpen) {
  DevCallBackData data = {m_driver.get(), "<pnpchange><device><pnp>added</pnp><model>m1</model></device></pnpchange>"};
  m_log->SetDsState(3);
  EXPECT_EQ(OS_STS_SUCCESS, CDriver::PnpChangeProc(&data));
  EXPECT_FALSE(Logged("before..."));
  m_log->SetDsState(4);
  CDriver::PnpChangeProc(&data);
  EXPECT_TRUE(Logged("after...<<pnpchange><device><pnp>added</pnp><model>m1</model></device></pnpchange>>"));
  DevCallBackData empty = {m_driver.get(), "<pnpchange></pnpchange>"};
  CDriver::PnpChangeProc(&empty);
  EXPECT_TRUE(Logged("pnp: discard empty list..."));
}

}  // namespace
