// The host's maintenance commands on a driver with a session on the
// simulated duplex model: calibration polled to its result, diagnostics,
// consumable meters, new scan windows, the learning scans, and the custom
// document types relayed to the device-manager library.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <thread>

#include "db/db_cdbdatum.h"
#include "tests/drv/test_drv_gui_support.h"
#include "tests/drv/test_drv_scan_support.h"

namespace {

using drvtest::Element;
using drvtest::Status;

class MaintenanceCommands : public drvtest::DriverSessionTest {
 protected:
  // Polls calibratestatus while it answers busy.
  std::string CalibrateResult() {
    const long long deadline = OsTimeMonotonicMs() + 60000;
    std::string reply = Command("<calibratestatus/>");
    while (Status(reply) == "busy" && OsTimeMonotonicMs() < deadline) {
      COsTime::Sleep(20);
      reply = Command("<calibratestatus/>");
    }
    return reply;
  }
  int Count(testsupport::DeviceLibrary* a_plibrary, const std::string& a_command) {
    int count = 0;
    for (const std::string& task : a_plibrary->Tasks())
      if (task.find("<" + a_command + ">") != std::string::npos || task.find("<" + a_command + "/>") != std::string::npos)
        count++;
    return count;
  }
};

TEST_F(MaintenanceCommands, CalibrateStatusAnswersTheResultOnce) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  EXPECT_EQ("fail", Status(Command("<calibratebegin><calibrationtype>Image</calibrationtype></calibratebegin>")));
  EXPECT_EQ(0, Count(m_device.get(), "calibratebegin")) << "an unknown type ends the task before the begin";
  // The lamps take two seconds: the run stays busy at least that long.
  m_device->pfnMaintenance("warmup", 2);
  std::string reply = Command("<calibratebegin><calibrationtype>image</calibrationtype></calibratebegin>");
  ASSERT_EQ("success", Status(reply)) << reply;
  EXPECT_EQ("-1", Element(reply, "calibrationtimeout"));
  ASSERT_EQ("success", Status(Command("<calibraterun/>")));
  EXPECT_EQ("busy", Status(Command("<calibratestatus/>")));
  reply = CalibrateResult();
  EXPECT_EQ("success", Status(reply)) << reply;
  EXPECT_EQ("invalidstate", Status(Command("<calibratestatus/>")));
  EXPECT_EQ("success", Status(Command("<calibrateend/>")));
  EXPECT_EQ(1, Count(m_device.get(), "calibrateend"));

  m_device->pfnMaintenance("calibraterun", 1);
  ASSERT_EQ("success", Status(Command("<calibratebegin><calibrationtype>image</calibrationtype></calibratebegin>")));
  ASSERT_EQ("success", Status(Command("<calibraterun/>")));
  EXPECT_EQ("fail", Status(CalibrateResult())) << "a paper jam";
  EXPECT_EQ("success", Status(Command("<calibrateend/>")));
}

// With the transport's auto start on and no paper in the feeder, the
// begin asks the paper sensor again and again and sends calibratebegin
// only once paper is there.
TEST_F(MaintenanceCommands, CalibrationWaitsForPaperInAnEmptyFeeder) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  PrepareFeederWithSensor();
  if (HasFatalFailure()) return;
  m_device->pfnMaintenance("emptyfeeder", 1);
  auto sensed = [&] {
    int count = 0;
    for (const std::string& task : m_device->Tasks()) count += task.find("<id>paperdetected</id>") != std::string::npos;
    return count;
  };
  const int before = sensed();
  std::string reply;
  std::thread begin([&] { reply = Command("<calibratebegin><calibrationtype>image</calibrationtype></calibratebegin>"); });
  const bool waited = guitest::WaitUntil([&] { return sensed() >= before + 3; });
  EXPECT_EQ(0, Count(m_device.get(), "calibratebegin")) << "no calibration while the feeder is empty";
  m_device->pfnMaintenance("emptyfeeder", 0);
  begin.join();
  ASSERT_TRUE(waited) << LogText();
  EXPECT_EQ("success", Status(reply)) << reply;
  EXPECT_EQ(1, Count(m_device.get(), "calibratebegin"));
  EXPECT_EQ("success", Status(Command("<calibrateend/>")));
}

TEST_F(MaintenanceCommands, DiagnosticsAndConsumableMetersAnswerTheDevice) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  EXPECT_EQ("success", Status(Command("<diagnosticbegin/>")));
  const std::string run = Command("<diagnosticrun><diagnostictype>diagtray</diagnostictype>"
                                  "<diagnosticvalue>upper</diagnosticvalue></diagnosticrun>");
  EXPECT_EQ("success", Status(run)) << run;
  EXPECT_EQ("diagtray", Element(run, "diagnostictype"));
  EXPECT_EQ("upper", Element(run, "diagnosticvalue"));
  EXPECT_EQ("success", Status(Command("<diagnosticend/>")));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, run));

  const std::string meters = Command("<getconsumablemeters/>");
  EXPECT_EQ("success", Status(meters));
  EXPECT_EQ("17", Element(meters, "rollers"));
  EXPECT_TRUE(drvtest::WellFormed(m_dir, meters));
  m_device->pfnAnswer("getconsumablemeters", "fail");
  EXPECT_EQ("fail", Status(Command("<getconsumablemeters/>")));
}

// Each create takes the first window whose colour-rear camera is off and
// makes it current; once every window is taken the answer is nomemory.
TEST_F(MaintenanceCommands, CreateTakesFreeWindowsUntilNoneIsLeft) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  const std::string create = "<create><id>window</id><cameratype>rear</cameratype><imageformat>rgb_24</imageformat>"
                             "</create>";
  int created = 0;
  std::string reply;
  for (int i = 0; i < 20; i++) {
    reply = Command(create);
    if (Status(reply) != "success") break;
    created++;
  }
  EXPECT_GT(created, 0);
  EXPECT_EQ("nomemory", Status(reply));
  EXPECT_EQ("badvalue", Status(Command("<create><id>window</id><cameratype>side</cameratype></create>")));
  EXPECT_EQ("fail", Status(Command("<export><id>nosuch</id></export>")));
}

// The learning scan reads the colour amounts of the sample sheets' reports.
TEST_F(MaintenanceCommands, AutoColorLearnNeedsFiveSheetsAndSomeColour) {
  // The device's reports reach the driver as they are.
  Cfg(OS_CFGTAG_FORCE_ZIBROOFF, "1");
  Open("simduplex", "", 4);
  if (HasFatalFailure()) return;
  CDbDatum* mode = CDbDatum::DbDatumFindQuick(0, DB_ID_ACDLEARNMODE, DB_BIN_MACHINE);
  ASSERT_NE(nullptr, mode);
  if (mode->GetAccess() == DB_ACCESS_UNDEFINED) mode->SetAccess(DB_ACCESS_READWRITE);
  m_device->pfnAutoColor(30, 40);
  EXPECT_EQ(47, m_driver->AutoColorLearn()) << "four sheets";

  m_device->pfnScanBatch(5, m_images.c_str());
  m_device->pfnAutoColor(0, 40);
  EXPECT_EQ(46, m_driver->AutoColorLearn()) << "no colour in any sheet";
}

// The custom-type commands go to the device-manager library when the model
// says so; its answer, whatever its status, is the reply.
TEST_F(MaintenanceCommands, CustomTypeAnswersAreRelayedToTheHost) {
  PrepareModel("simduplex");
  if (HasFatalFailure()) return;
  m_device->pfnMaintenance("ecdocustom", 1);
  const std::string open = Command("<interfaceopen><callername>scanapp</callername><simulate><simulation>on"
                                   "</simulation><simmodel>simduplex</simmodel></simulate></interfaceopen>");
  ASSERT_EQ("success", Status(open)) << open;
  const std::string session = Command("<sessionbegin/>");
  ASSERT_EQ("success", Status(session)) << session;
  const std::string begin = Command("<ecdocustombegin/>");
  ASSERT_EQ("success", Status(begin)) << begin;
  // The flatbed unit gets the host's command too, not the feeder's answer;
  // this model's flatbed is served by the feeder's library.
  EXPECT_EQ(2, Count(m_device.get(), "ecdocustombegin"));
  for (const std::string& task : m_device->Tasks()) EXPECT_EQ(std::string::npos, task.find("<reportstatus>")) << task;

  const std::string list = "<item><name>custom1</name></item>";
  m_device->pfnAnswer("getecdocustom", "busy");
  m_device->pfnExtraReport("getecdocustom", ("\t<reportecdolist>" + list + "</reportecdolist>\n").c_str());
  const std::string reply = Command("<getecdocustom/>");
  EXPECT_EQ("busy", Status(reply)) << reply;
  EXPECT_NE(std::string::npos, reply.find("<reportecdolist>")) << reply;
  // Written again, element by element.
  EXPECT_NE(std::string::npos, reply.find("<item>\n\t\t\t<name>custom1</name>\n\t\t</item>")) << reply;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, reply));

  // The host's text reaches the device rebuilt: a "]]>" inside it is split.
  m_device->pfnAnswer(nullptr, nullptr);
  m_device->pfnExtraReport(nullptr, nullptr);
  Command("<ecdocustomsave><name><![CDATA[a]]]]><![CDATA[>b<c]]></name></ecdocustomsave>");
  std::string sent;
  for (const std::string& task : m_device->Tasks())
    if (task.find("<ecdocustomsave>") != std::string::npos) sent = task;
  ASSERT_FALSE(sent.empty());
  EXPECT_TRUE(drvtest::WellFormed(m_dir, sent)) << sent;
  EXPECT_EQ(std::string::npos, sent.find("a]]>b")) << sent;
}

// The set command reads an override document from the host's file; its
// names are matched exactly.
TEST_F(MaintenanceCommands, AnOverrideDocumentIsAppliedOrRefusedAsAWhole) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  struct Case {
    const char* szDocument;
    const char* szStatus;
  } cases[] = {
      {"<override><documenttype>text</documenttype></override>", "success"},
      {"<override/>", "success"},
      {"<override><documenttype>Photo</documenttype></override>", "fail"},
      {"<override><ecdo>nosuchdropout</ecdo></override>", "fail"},
  };
  const std::string path = m_dir / "override.xml";
  for (const Case& c : cases) {
    testsupport::WriteFileText(path, c.szDocument);
    const std::string reply =
        Command("<set><id>customoverride</id><datafile><filename>" + path + "</filename><datasize>" +
                std::to_string(strlen(c.szDocument)) + "</datasize><dataoffset>0</dataoffset></datafile></set>");
    EXPECT_EQ(c.szStatus, Status(reply)) << c.szDocument << reply;
    EXPECT_TRUE(testsupport::FileExists(path));
  }
}

}  // namespace
