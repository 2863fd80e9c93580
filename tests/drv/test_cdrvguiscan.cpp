// The GUI's scan buttons on a driver with a session on the simulated duplex
// model: the host's <uibegin> starts the scanpanel stand-in, whose script
// presses the buttons; the host sees their events and takes the images.
#include <sys/stat.h>

#include <algorithm>
#include <memory>
#include <thread>

#include "db/db_cdbdatum.h"
#include "tests/drv/test_drv_gui_support.h"
#include "tests/drv/test_drv_scan_support.h"
#include "tests/support/thread_ends.h"

namespace {


class GuiScanTest : public drvtest::DriverSessionTest {
 protected:
  void SetUp() override {
    DriverSessionTest::SetUp();
    m_panel = std::make_unique<guitest::Panel>(m_dir);
    m_envPanel = std::make_unique<testsupport::ScopedEnv>("VSQ_FORCESCANPANEL", DRV_SCANPANEL_PATH);
  }
  void TearDown() override {
    // Nothing stays held in the device stand-in.
    if (m_device && m_device->pfnRelease) m_device->pfnRelease();
    // As a host ends: the close stops the GUI, and with it whatever its
    // dispatcher still runs on the device, before the driver goes.
    if (m_driver) Command("<interfaceclose/>");
    DriverSessionTest::TearDown();
    m_envPanel.reset();
    m_panel.reset();
  }
  void Script(const std::vector<std::string>& a_lines) { m_panel->Script(a_lines); }
  // The session, then the GUI opened by the host.
  void OpenWithGui() {
    Open("simduplex");
    if (HasFatalFailure()) return;
    const std::string reply = Command("<uibegin><uimode>scan</uimode></uibegin>");
    ASSERT_EQ("success", drvtest::Status(reply)) << reply << LogText();
  }
  std::vector<std::string> Received() const { return m_panel->Received(); }
  // The answers the panel got to one of its tasks.
  std::vector<std::string> AnswersTo(long a_lId) const {
    char reply[64];
    snprintf(reply, sizeof reply, "reply='%020ld'", a_lId);
    std::vector<std::string> answers;
    for (const std::string& text : Received())
      if (text.find(reply) != std::string::npos) answers.push_back(text);
    return answers;
  }
  bool PanelGot(const std::string& a_text) const { return m_panel->Got(a_text); }
  // A GUI stop that had to give up on one of the threads it stopped.
  bool AThreadOutlivedItsStop() const {
    return Logged("thr>>> something is wrong, a thread we asked to stop isn't terminating");
  }

  // A stop of the thread of that name has begun (its log name carries the
  // time it started before the name).
  bool StopOfThreadLogged(const std::string& a_name) const {
    const std::string text = LogText();
    for (size_t at = text.find("thr>>> stopping...<"); at != std::string::npos;
         at = text.find("thr>>> stopping...<", at + 1)) {
      const size_t end = text.find('\n', at);
      const std::string line = text.substr(at, end == std::string::npos ? std::string::npos : end - at);
      if (line.find("-" + a_name + ">") != std::string::npos) return true;
    }
    return false;
  }

  std::unique_ptr<guitest::Panel> m_panel;
  std::unique_ptr<testsupport::ScopedEnv> m_envPanel;
};

TEST_F(GuiScanTest, OkInTheGuiRaisesTheHostsUiButtonEvent) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<uivisible/>", "send \t<requestok/>", "sleep 60000"});
  OpenWithGui();
  ASSERT_TRUE(PanelGot("<uimode>scan</uimode>")) << LogText();
  std::string events;
  EXPECT_TRUE(guitest::WaitUntil([&] {
    events = Command("<get><id>eventlist</id></get>");
    return events.find("uibutton") != std::string::npos;
  })) << events;
  EXPECT_NE(std::string::npos, events.find("ok")) << events;
  EXPECT_EQ("success", drvtest::Status(Command("<uiend/>")));
  EXPECT_EQ("success", drvtest::Status(Command("<sessionend/>")));
  EXPECT_TRUE(PanelGot("<uiexit>"));
}

// Two images of a duplex sheet: the preview answers the first, drops the
// second and keeps the scan open until the GUI's image end.  The image end
// follows the image's answer at once: while the preview still runs it
// waits for the preview's end.
TEST_F(GuiScanTest, APreviewAnswersItsFirstImageAndEndsAtTheImageEnd) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>",
          "wait <reportimage>", "send \t<imageend/>", "sleep 60000"});
  OpenWithGui();
  ASSERT_TRUE(PanelGot("reply='00000000000000000003'")) << LogText();
  // The image's answer, then the end of the job's.
  const std::vector<std::string> preview = AnswersTo(2);
  ASSERT_FALSE(preview.empty()) << LogText();
  EXPECT_EQ("success", drvtest::Status(preview[0]));
  EXPECT_NE(std::string::npos, preview[0].find("<reportimage>"));
  const size_t images = std::count_if(preview.begin(), preview.end(),
                                      [](const std::string& a_text) { return a_text.find("<reportimage>") != std::string::npos; });
  EXPECT_EQ(1u, images);
  EXPECT_EQ("success", drvtest::Status(AnswersTo(3).at(0)));
  EXPECT_EQ("success", drvtest::Status(Command("<uiend/>")));
}

// The GUI's cancel sent right after its preview request, before the
// preview's scan has started, still cancels that preview: the request's
// answer carries no image.  The order is certain: a device command the GUI
// sent first (a calibration reset) keeps the dispatcher in the device
// stand-in until the reader has handled the cancel; only then does the
// preview begin, and its scan start clears the cancel flag.
TEST_F(GuiScanTest, ACancelOnTheReaderThreadRightAfterThePreviewRequestCancelsIt) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<calibratereset/>",
          "join \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>|"
          "\t<requestscancancel/>",
          "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  ASSERT_NE(nullptr, m_device->pfnHold);
  m_device->pfnHold("calibratereset");
  const std::string reply = Command("<uibegin><uimode>scan</uimode></uibegin>");
  ASSERT_EQ("success", drvtest::Status(reply)) << reply << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return m_device->pfnHeld() == 1 && !AnswersTo(4).empty(); })) << LogText();
  EXPECT_TRUE(AnswersTo(3).empty()) << "the preview ran before the cancel was read";
  m_device->pfnRelease();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(3).empty(); })) << LogText();
  // The cancel's own answer, after the blank image report.
  EXPECT_EQ("success", drvtest::Status(AnswersTo(4).at(0)));
  const std::vector<std::string> preview = AnswersTo(3);
  ASSERT_EQ(1u, preview.size()) << preview.back();
  EXPECT_EQ(std::string::npos, preview[0].find("<reportimage>")) << preview[0];
  EXPECT_TRUE(Logged("GetImage cancelled...")) << LogText();
}

// A host that destroys the driver without closing its interface while the
// GUI's preview still polls the device for a sheet kept in hand: the GUI's
// threads end before the device facade goes (clean under the address
// sanitizer).
TEST_F(GuiScanTest, DestroyingTheDriverDuringAGuiCommandEndsTheGuiThreadsFirst) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>",
          "sleep 60000"});
  OpenWithGui();
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_TRUE(guitest::WaitUntil([&] {
    for (const std::string& task : m_device->Tasks())
      if (task.find("<scanbegin") != std::string::npos) return true;
    return false;
  })) << LogText();
  m_driver.reset();
  EXPECT_TRUE(Logged("GetImage cancelled...")) << LogText();
}

// A host that destroys the driver while the GUI's calibration waits for
// paper in an empty feeder: the GUI's stop ends the wait at once, as a
// cancel, so the wait never runs out into its no-paper message, and every
// thread ends before the driver goes.
TEST_F(GuiScanTest, DestroyingTheDriverDuringACalibrationsWaitForPaperEndsTheWait) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<calibratebegin/>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  PrepareFeederWithSensor();
  if (HasFatalFailure()) return;
  CDbDatum::GetDatabase()->SetCurrentLongFromId(DB_ID_INDICATORS, DB_ID_INDICATORS_ENUM_TRUE, false);
  m_device->pfnMaintenance("emptyfeeder", 1);
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(PanelGot("waitpaper")) << LogText();
  m_driver.reset();
  EXPECT_FALSE(AThreadOutlivedItsStop()) << LogText();
  // The calibration dialog's no-paper message.
  EXPECT_FALSE(Logged(">>> MessageManager(1,12,")) << LogText();
  for (const std::string& task : m_device->Tasks())
    EXPECT_EQ(std::string::npos, task.find("<calibratebegin")) << task;
}

// A host that destroys the driver while the GUI's calibration end waits
// for a calibration run the device still works on (the stand-in holds
// it): the GUI's stop ends the wait of its reader, and the run is ended
// with the device facade once the device lets it go.
TEST_F(GuiScanTest, DestroyingTheDriverWhileTheCalibrationEndWaitsForTheRunEndsTheWait) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<calibratebegin/>", "wait reply='00000000000000000002'",
          "send \t<calibrateend/>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  ASSERT_NE(nullptr, m_device->pfnHold);
  m_device->pfnHold("calibraterun");
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return m_device->pfnHeld() == 1; })) << LogText();
  // The reader has taken the calibration end.
  ASSERT_TRUE(guitest::WaitUntil([&] { return Logged("<calibrateend/>"); })) << LogText();
  // The device lets the run go once the GUI's reader has ended.
  std::thread device([&] {
    guitest::WaitUntil([&] { return Logged("g2drv>>> exiting from gui commands twain thread..."); }, 120000);
    m_device->pfnRelease();
  });
  m_driver.reset();
  device.join();
  EXPECT_FALSE(AThreadOutlivedItsStop()) << LogText();
}

// A host's calibration run whose end shows a message that would start the
// GUI (its success, with information shown), sent while the driver is
// being destroyed and no GUI was ever made: the device thread's message is
// answered as without a GUI, and neither a GUI object nor its process is
// made to hold the device facade being deleted.  The stand-in holds the run
// until the clean-up stops the run's thread, so the message comes after the
// clean-up has begun.
TEST_F(GuiScanTest, ADeviceThreadsMessageDuringTheDriversDestructionStartsNoGui) {
  Script({"send \t<uiready/>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  ASSERT_NE(nullptr, m_device->pfnHold);
  m_device->pfnHold("calibraterun");
  ASSERT_EQ("success",
            drvtest::Status(Command("<calibratebegin><calibrationtype>image</calibrationtype></calibratebegin>")))
      << LogText();
  ASSERT_EQ("success", drvtest::Status(Command("<calibraterun/>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return m_device->pfnHeld() == 1; })) << LogText();
  // From now on the run's end is a message the user sees (a host cannot
  // set it while the calibration runs; its start showed nothing).
  CDbDatum::GetDatabase()->SetCurrentLongFromId(DB_ID_INDICATORS, DB_ID_INDICATORS_ENUM_TRUE, false);
  ASSERT_FALSE(Logged("CreateDrvGuiImpl triggered")) << LogText();
  std::thread host([&] { m_driver.reset(); });
  // The clean-up has reached the run's thread: the run ends and shows its
  // end.
  const bool stopping = guitest::WaitUntil([&] { return StopOfThreadLogged("DriverCalibrate"); });
  m_device->pfnRelease();
  host.join();
  ASSERT_TRUE(stopping) << LogText();
  EXPECT_TRUE(Logged("gui>>> the driver is going, no GUI for...DRV_GUIACTION_MESSAGEMANAGER")) << LogText();
  EXPECT_FALSE(Logged("CreateDrvGuiImpl triggered")) << LogText();
  EXPECT_FALSE(Logged("thr>>> starting <GuiStart>")) << LogText();
  EXPECT_FALSE(testsupport::FileExists(m_panel->Transcript())) << "the GUI program was started";
}

TEST_F(GuiScanTest, APreviewDuringTheGuisScanOnlyAnswers) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<requestscan/>", "wait reply='00000000000000000002'",
          "send \t<requestpreview/>", "sleep 60000"});
  OpenWithGui();
  ASSERT_TRUE(PanelGot("reply='00000000000000000003'")) << LogText();
  const std::vector<std::string> preview = AnswersTo(3);
  ASSERT_EQ(1u, preview.size());
  EXPECT_EQ("success", drvtest::Status(preview[0]));
  EXPECT_EQ(std::string::npos, preview[0].find("<reportimage>"));
  // The GUI's scan runs for the host: its images come through getoutput.
  std::string last;
  EXPECT_FALSE(Drain(&last).empty()) << last;
}

// An empty feeder with the paper source "adfflatbed" on a model that
// detects paper without prompting: the end of the job is the preview's
// end, answered "success", and no flatbed pass follows.
TEST_F(GuiScanTest, APreviewOfAnEmptyFeederOnAPaperDetectingModelEndsThere) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>", "sleep 60000"});
  Open("simduplex", "", 0);
  if (HasFatalFailure()) return;
  ASSERT_EQ("success", drvtest::Status(Command("<set><id>papersource</id><valuecurrent>adfflatbed</valuecurrent></set>")));
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(2).empty(); })) << LogText();
  CDatabase* database = CDbDatum::GetDatabase();
  ASSERT_TRUE(database->ConfigExists("paperdetectable", DB_CONFIG_TARGET_SCANNER) &&
              !database->ConfigExists("prompttostart", DB_CONFIG_TARGET_SCANNER));
  EXPECT_EQ("success", drvtest::Status(AnswersTo(2).at(0))) << AnswersTo(2).at(0);
  // The answer comes before the preview has ended its scan: the close
  // waits for the GUI's dispatcher, after which no pass can follow.
  EXPECT_EQ("success", drvtest::Status(Command("<interfaceclose/>")));
  m_driver.reset();
  EXPECT_FALSE(Logged("Preview: a pass from the flatbed..."));
}

// A preview whose scan the device refused ("busy" to its begin): the scan
// thread ends without an end of the job, and the preview answers "fail"
// instead of polling an output nothing fills.  The scan is no auto scan,
// so the fetch itself answers at once; the end of the wait is the
// preview's own.
TEST_F(GuiScanTest, APreviewWhoseScanThreadEndedWithoutItsEndAnswersFail) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  ASSERT_EQ("success", drvtest::Status(Command("<set><id>autoscan</id><valuecurrent>false</valuecurrent></set>")))
      << LogText();
  m_device->pfnAnswer("scanbegin", "busy");
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(2).empty(); }))
      << "the preview never answered" << LogText();
  const std::vector<std::string> preview = AnswersTo(2);
  EXPECT_EQ("fail", drvtest::Status(preview.back())) << preview.back();
  // Which road sees the end first depends on when the scan thread ends: the
  // preview's own check of the ended thread, or the fetch's final word of a
  // scan that is over.  Both fail the preview.
  EXPECT_TRUE(Logged("Preview: the scan ended without its end...") || Logged("GetImage failed...")) << LogText();
  EXPECT_EQ("success", drvtest::Status(Command("<interfaceclose/>")));
  EXPECT_FALSE(AThreadOutlivedItsStop()) << LogText();
}

// An ECDO command of the GUI that waits for the preview's scan to end
// (the preview's image is on the GUI) ends when the GUI stops: a host that
// destroys the driver meanwhile, with no scan end first, sees every GUI
// thread stop in time.
TEST_F(GuiScanTest, AnEcdoCommandWaitingForThePreviewsScanEndsWhenTheGuiStops) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>",
          "wait <reportimage>", "wait reply='00000000000000000002'", "send \t<getecdo/>", "sleep 60000"});
  OpenWithGui();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(guitest::WaitUntil([&] { return Logged("ecdo>>> waiting for the preview's scan to end...<getecdo>"); }))
      << LogText();
  m_driver.reset();
  EXPECT_TRUE(Logged("ecdo>>> the GUI stopped while a preview held the device...<getecdo>")) << LogText();
  EXPECT_FALSE(AThreadOutlivedItsStop()) << LogText();
}

// A GUI whose writer thread ended before it was ready (it died at once):
// the GUI's start gives up on it instead of waiting for it until the GUI is
// stopped, and the host's UI begin is answered.  The reader and the
// dispatcher are waited for by the same wait.
TEST_F(GuiScanTest, AGuiWhoseChannelThreadDiedAtOnceIsAnsweredAtItsBegin) {
  Script({"send \t<uiready/>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  testsupport::ProcedureDies dies("Drv2Gui");
  const std::string reply = testsupport::ReturnsWithin<std::string>(
      "the UI begin with the GUI's writer thread dying", [&] { return Command("<uibegin><uimode>scan</uimode></uibegin>"); });
  EXPECT_EQ(1, dies.Died());
  EXPECT_NE("", drvtest::Status(reply)) << reply;
}

// A calibration that waits for paper in an empty feeder shows the wait;
// the GUI's calibrateend, handled on its reader while the dispatcher
// waits, cancels it before any calibration reaches the device.
TEST_F(GuiScanTest, TheGuisCalibrateEndCancelsAWaitForPaper) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<calibratebegin/>", "wait waitpaper",
          "send \t<calibrateend/>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  CDatabase* database = CDbDatum::GetDatabase();
  PrepareFeederWithSensor();
  if (HasFatalFailure()) return;
  // Warnings are shown: the wait for paper is one.
  database->SetCurrentLongFromId(DB_ID_INDICATORS, DB_ID_INDICATORS_ENUM_TRUE, false);
  m_device->pfnMaintenance("emptyfeeder", 1);
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(2).empty() && !AnswersTo(3).empty(); })) << LogText();
  EXPECT_EQ("fail", drvtest::Status(AnswersTo(2).at(0))) << AnswersTo(2).at(0);
  for (const std::string& task : m_device->Tasks())
    EXPECT_EQ(std::string::npos, task.find("<calibratebegin")) << task;
}

// The GUI's device operations on the simulated duplex model, whose flatbed
// unit the feeder's library serves and whose library keeps the custom
// colour-dropout types: an LCD-contrast calibration shows its message
// instead of running; an ECDO command the device answers "fail" reaches the
// GUI as the device wrote it; an ECDO begin the first unit refuses stops
// before the flatbed.
TEST_F(GuiScanTest, TheGuisDeviceOperationsAnswerAsTheDeviceDid) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<calibratebegin/>", "wait reply='00000000000000000002'",
          "send \t<getecdo/>", "wait reply='00000000000000000003'", "send \t<ecdocustombegin/>", "sleep 60000"});
  PrepareModel("simduplex");
  if (HasFatalFailure()) return;
  m_device->pfnMaintenance("ecdocustom", 1);
  ASSERT_EQ("success", drvtest::Status(Command("<interfaceopen><callername>scanapp</callername><simulate><simulation>on"
                                               "</simulation><simmodel>simduplex</simmodel></simulate></interfaceopen>")));
  ASSERT_EQ("success", drvtest::Status(Command("<sessionbegin/>"))) << LogText();
  CDatabase* database = CDbDatum::GetDatabase();
  ASSERT_TRUE(database->ConfigExists("modeldirectoryflatbed", DB_CONFIG_TARGET_SCANNER));
  ASSERT_TRUE(database->ConfigExists("ecdocustom", DB_CONFIG_TARGET_SCANNER));
  CDbDatum* type = database->Find(DB_ID_CALIBRATIONTYPE);
  ASSERT_NE(nullptr, type);
  // The simulated model offers no LCD: its calibration type is set as it stands.
  type->SetCurrentLong(DB_ID_CALIBRATIONTYPE_ENUM_LCDCONTRAST);
  ASSERT_EQ(DB_ID_CALIBRATIONTYPE_ENUM_LCDCONTRAST, database->GetCurrentLongFromId(DB_ID_CALIBRATIONTYPE));
  m_device->pfnAnswer("getecdo", "fail");
  m_device->pfnExtraReport("getecdo", "\t<reportdevicenote>kept&]]></reportdevicenote>\n");
  m_device->pfnAnswer("ecdocustombegin", "fail");
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(4).empty(); })) << LogText();

  EXPECT_EQ("success", drvtest::Status(AnswersTo(2).at(0))) << AnswersTo(2).at(0);
  const std::string lcd = database->LabelGet("messagecalibratinglcdcontrast", "???", -1);
  bool shown = false;
  for (const std::string& text : Received())
    shown = shown || (text.find("<dialogtype>calibrate</dialogtype>\n\t\t<messagetype>calibrating</messagetype>\n"
                                "\t\t<text><![CDATA[" + lcd + "]]></text>") != std::string::npos &&
                      text.find("<buttons>okcancel</buttons>") != std::string::npos);
  EXPECT_TRUE(shown) << lcd;

  const std::string ecdo = AnswersTo(3).at(0);
  EXPECT_EQ("fail", drvtest::Status(ecdo)) << ecdo;
  // Written again: its text in CDATA, the "]]>" split.
  EXPECT_NE(std::string::npos, ecdo.find("<reportdevicenote><![CDATA[kept&]]]]><![CDATA[>]]></reportdevicenote>"))
      << ecdo;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, ecdo)) << ecdo;

  EXPECT_EQ("fail", drvtest::Status(AnswersTo(4).at(0))) << AnswersTo(4).at(0);
  const std::vector<std::string> tasks = m_device->Tasks();
  EXPECT_EQ(0, std::count_if(tasks.begin(), tasks.end(),
                             [](const std::string& a_task) { return a_task.find("<calibraterun") != std::string::npos; }));
  EXPECT_EQ(1, std::count_if(tasks.begin(), tasks.end(), [](const std::string& a_task) {
              return a_task.find("<ecdocustombegin") != std::string::npos;
            })) << "the flatbed unit is not asked after the feeder refused";
}

// What the GUI gets of the component's reports is written again: a preview
// image whose path holds markup, and an answer to a pass-through command
// whose text does, reach it well-formed with their texts.
TEST_F(GuiScanTest, TheGuisImageReportsAndComponentAnswersAreWrittenAgain) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>",
          "wait <reportimage>", "send \t<imageend/>", "wait reply='00000000000000000003'",
          "send \t<passthroughzibro><getnote/></passthroughzibro>", "sleep 60000"});
  Open("simduplex");
  if (HasFatalFailure()) return;
  const std::string folder = m_images + "/x]]>y&z";
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  m_device->pfnScanBatch(2, folder.c_str());
  testsupport::SetZibroSwitches(m_system + "/simduplex/lib", "report.getnote=<reportx>a&b]]>c</reportx>\n");
  // The feeder's component answers (a session begin leaves the last half it
  // opened current).
  CDbDatum::GetDatabase()->SetCurrentLongFromId(DB_ID_FIRMWARE, DB_FIRMWARE_ADF, false);
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(4).empty(); })) << LogText();
  const std::string preview = AnswersTo(2).at(0);
  EXPECT_NE(std::string::npos, preview.find("<imagefilename><![CDATA[" + m_images + "/x]]]]><![CDATA[>y&z/"))
      << preview;
  EXPECT_TRUE(drvtest::WellFormed(m_dir, preview)) << preview;
  const std::string answer = AnswersTo(4).at(0);
  EXPECT_EQ("success", drvtest::Status(answer)) << answer;
  EXPECT_NE(std::string::npos, answer.find("<reportx><![CDATA[a&b]]]]><![CDATA[>c]]></reportx>")) << answer << LogText();
  EXPECT_TRUE(drvtest::WellFormed(m_dir, answer)) << answer;
  EXPECT_EQ("success", drvtest::Status(Command("<uiend/>")));
}

// With the preview shown and its automatic update off, a contrast change
// asks the user first: "no" clears the preview on the GUI, "yes" scans a
// new one, answered to no task of the GUI's.
TEST_F(GuiScanTest, AContrastChangeOverAPreviewAsksBeforeANewPreview) {
  Open("simduplex");
  if (HasFatalFailure()) return;
  CDatabase* database = CDbDatum::GetDatabase();
  if (database->IsIdSupported(DB_ID_PREVIEWUPDATE)) database->SetCurrentLongFromId(DB_ID_PREVIEWUPDATE, 1, false);
  CDbDatum* contrast = database->Find(DB_ID_CONTRAST);
  ASSERT_NE(nullptr, contrast);
  const int current = database->GetCurrentLong(contrast);
  const std::string word = database->LookupEdbid(DB_ID_CONTRAST)->szLexicon;
  const std::string shown = "send \t<setvalue><id>" + std::string(database->LookupEdbid(DB_ID_PREVIEWMODE)->szLexicon) +
                            "</id><value>true</value></setvalue>";
  auto change = [&](int a_iBy) {
    return "send \t<setvalue><id>" + word + "</id><value>" + std::to_string(current + a_iBy) + "</value></setvalue>";
  };
  // The panel's tasks: 2 shows the preview, 3 changes, 4 answers "no",
  // 5 shows the preview again, 6 changes, 7 answers "yes".
  Script({"send \t<uiready/>", "wait <uicreate>", shown, "wait reply='00000000000000000002'", change(1), "answer no",
          "wait reply='00000000000000000003'", shown, "wait reply='00000000000000000005'", change(2), "answer yes",
          "sleep 60000"});
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(6).empty(); })) << LogText();
  const std::vector<std::string> texts = Received();
  // In order: the first question, the blank image that clears the
  // preview, the first change's answer; the second question, the new
  // preview's image, the second change's answer.
  std::vector<std::string> events;
  for (const std::string& text : texts) {
    if (text.find("<messagetype>exclamation</messagetype>") != std::string::npos) events.push_back("ask");
    if (text.find("<imagesize>0</imagesize>") != std::string::npos) events.push_back("blank");
    if (text.find("reply='00000000000000000000'") != std::string::npos && text.find("<imagefilename>") != std::string::npos)
      events.push_back("image");
    if (text.find("reply='00000000000000000003'") != std::string::npos) events.push_back("answer3");
    if (text.find("reply='00000000000000000006'") != std::string::npos) events.push_back("answer6");
  }
  EXPECT_EQ((std::vector<std::string>{"ask", "blank", "answer3", "ask", "image", "answer6"}), events);
  EXPECT_EQ("success", drvtest::Status(AnswersTo(3).at(0)));
  EXPECT_EQ("success", drvtest::Status(AnswersTo(6).at(0)));
  EXPECT_EQ(current + 2, database->GetCurrentLong(contrast));
}

// The GUI's learning buttons run the driver's learning scans on its
// dispatcher; the device stand-in's reports carry the sample sheets' colour
// amounts, and each result is answered, then shown until the user's OK.
class GuiLearnTest : public GuiScanTest {
 protected:
  void SetUp() override {
    GuiScanTest::SetUp();
    // The device's reports reach the driver as they are.
    Cfg(OS_CFGTAG_FORCE_ZIBROOFF, "1");
  }
  // The session on a feeder of a_iSheets sample sheets, the learning mode
  // usable, the current camera's colour content custom, the colour amounts
  // of every report set, then the GUI opened.
  void OpenForLearning(int a_iSheets, int a_iAmount, int a_iThreshold) {
    PrepareLearning(a_iSheets, a_iAmount, a_iThreshold);
    if (HasFatalFailure()) return;
    const std::string reply = Command("<uibegin><uimode>scan</uimode></uibegin>");
    ASSERT_EQ("success", drvtest::Status(reply)) << reply << LogText();
  }
  // The same without the GUI.
  void PrepareLearning(int a_iSheets, int a_iAmount, int a_iThreshold) {
    Open("simduplex", "", a_iSheets);
    if (HasFatalFailure()) return;
    CDbDatum* mode = CDbDatum::DbDatumFindQuick(0, DB_ID_ACDLEARNMODE, DB_BIN_MACHINE);
    ASSERT_NE(nullptr, mode);
    if (mode->GetAccess() == DB_ACCESS_UNDEFINED) mode->SetAccess(DB_ACCESS_READWRITE);
    ASSERT_EQ(DB_STS_SUCCESS, CDbDatum::GetDatabase()->SetCurrentLongFromId(DB_ID_AUTOCOLORCONTENT,
                                                                            DB_ID_AUTOCOLORCONTENT_ENUM_CUSTOM, false));
    m_device->pfnAutoColor(a_iAmount, a_iThreshold);
  }
  // The GUI registers the colour amount, then presses the colour learning
  // button (its task 3) over a_iSheets samples of amount 30 and threshold
  // 40, and confirms the result box.
  void LearnColours(int a_iSheets) {
    Script({"send \t<uiready/>", "wait <uicreate>", "send \t<register><id>autocoloramount</id></register>",
            "wait reply='00000000000000000002'", "send \t<autocolorlearn/>", "answer ok", "sleep 60000"});
    OpenForLearning(a_iSheets, 30, 40);
  }
  // The message box the GUI was shown after the answer to its task.
  std::string BoxAfter(long a_lId) const {
    const std::vector<std::string> texts = Received();
    char reply[64];
    snprintf(reply, sizeof reply, "reply='%020ld'", a_lId);
    bool answered = false;
    for (const std::string& text : texts) {
      answered = answered || text.find(reply) != std::string::npos;
      if (answered && text.find("<dialogshow>") != std::string::npos) return text;
    }
    return "";
  }
};

TEST_F(GuiLearnTest, ColourLearningAnswersTheLearnedValuesThenShowsThem) {
  LearnColours(5);
  if (HasFatalFailure()) return;
  CDatabase* database = CDbDatum::GetDatabase();
  ASSERT_TRUE(guitest::WaitUntil([&] { return !BoxAfter(3).empty(); })) << LogText();
  const std::vector<std::string> answers = AnswersTo(3);
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ("success", drvtest::Status(answers[0])) << answers[0];
  EXPECT_NE(std::string::npos, answers[0].find("<id>autocoloramount</id>\n\t\t<value>30</value>")) << answers[0];
  EXPECT_TRUE(drvtest::WellFormed(m_dir, answers[0]));
  const std::string box = BoxAfter(3);
  EXPECT_NE(std::string::npos, box.find("Color Amount value of 30 and a Color Threshold value of 40")) << box;
  const EDBBIN bin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
  EXPECT_EQ(30, database->GetCurrentLong(database->FindInBin(bin, DB_ID_AUTOCOLORAMOUNT)));
  EXPECT_EQ(40, database->GetCurrentLong(database->FindInBin(bin, DB_ID_AUTOCOLORTHRESHOLD)));
  EXPECT_EQ(1, database->GetCurrentLongFromId(DB_ID_ACDLEARNMODE)) << "the learning mode ends with the run";
}

// Four sheets are too few: the GUI is answered fail and shown why in an
// error box; nothing learned is stored.
TEST_F(GuiLearnTest, ColourLearningOnTooFewSheetsFailsWithItsReason) {
  LearnColours(4);
  if (HasFatalFailure()) return;
  CDatabase* database = CDbDatum::GetDatabase();
  const EDBBIN bin = CDatabase::GetBinFromWindowBin(database->GetWindowBin());
  const int before = database->GetCurrentLong(database->FindInBin(bin, DB_ID_AUTOCOLORAMOUNT));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !BoxAfter(3).empty(); })) << LogText();
  const std::vector<std::string> answers = AnswersTo(3);
  ASSERT_EQ(1u, answers.size());
  EXPECT_EQ("fail", drvtest::Status(answers[0])) << answers[0];
  const std::string box = BoxAfter(3);
  EXPECT_NE(std::string::npos, box.find(database->LabelGet("autocolorlearn_messagelessdoc", "???", 0))) << box;
  EXPECT_EQ(before, database->GetCurrentLong(database->FindInBin(bin, DB_ID_AUTOCOLORAMOUNT)));
}

// A host that destroys the driver while the GUI's colour learning polls a
// device that has no image for it (the stand-in keeps the first sheet in
// hand): the GUI's stop ends the learning, and every thread ends before
// the driver goes.
TEST_F(GuiLearnTest, DestroyingTheDriverDuringAColourLearningOnAWaitingDeviceEndsIt) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<autocolorlearn/>", "sleep 60000"});
  PrepareLearning(5, 30, 40);
  if (HasFatalFailure()) return;
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_EQ("success", drvtest::Status(Command("<uibegin><uimode>scan</uimode></uibegin>"))) << LogText();
  // The learning's scan has begun and the device has been asked for output.
  ASSERT_TRUE(guitest::WaitUntil([&] {
    bool begun = false;
    for (const std::string& task : m_device->Tasks()) {
      begun = begun || task.find("<scanbegin") != std::string::npos;
      if (begun && task.find("<getoutput") != std::string::npos) return true;
    }
    return false;
  })) << LogText();
  m_driver.reset();
  EXPECT_FALSE(AThreadOutlivedItsStop()) << LogText();
}

// The custom type's learning scans the samples to their end, shows its
// success in the scanning dialog until the user's OK, then answers.
TEST_F(GuiLearnTest, CustomTypeLearningScansTheSamplesAndConfirmsIt) {
  Script({"send \t<uiready/>", "wait <uicreate>", "send \t<ecdocustomlearnvariability/>", "answer ok",
          "sleep 60000"});
  OpenForLearning(3, -1, 0);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(guitest::WaitUntil([&] { return !AnswersTo(2).empty(); })) << LogText();
  EXPECT_EQ("success", drvtest::Status(AnswersTo(2).at(0))) << AnswersTo(2).at(0);
  CDatabase* database = CDbDatum::GetDatabase();
  const std::string learned = database->LabelGet("ecdo_learnvariabilitysuccess", "", -1);
  bool shown = false;
  for (const std::string& text : Received()) shown = shown || text.find(learned) != std::string::npos;
  EXPECT_TRUE(shown) << learned;
  EXPECT_STREQ("(none)", database->GetEcdoCustomSettings()->szEcdo);
  const std::vector<std::string> tasks = m_device->Tasks();
  EXPECT_EQ(1, std::count_if(tasks.begin(), tasks.end(),
                             [](const std::string& a_task) { return a_task.find("<scanbegin") != std::string::npos; }));
  EXPECT_EQ(std::string::npos, LogText().find("StartScan failed..."));
}

}  // namespace
