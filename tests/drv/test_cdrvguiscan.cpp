// The GUI's scan buttons on a driver with a session on the simulated duplex
// model: the host's <uibegin> starts the scanpanel stand-in, whose script
// presses the buttons; the host sees their events and takes the images.
#include <algorithm>
#include <memory>

#include "db/db_cdbdatum.h"
#include "tests/drv/test_drv_gui_support.h"
#include "tests/drv/test_drv_scan_support.h"

namespace {


class GuiScanTest : public drvtest::DriverSessionTest {
 protected:
  void SetUp() override {
    DriverSessionTest::SetUp();
    m_panel = std::make_unique<guitest::Panel>(m_dir);
    m_envPanel = std::make_unique<testsupport::ScopedEnv>("VSQ_FORCESCANPANEL", DRV_SCANPANEL_PATH);
  }
  void TearDown() override {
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
// second and keeps the scan open until the GUI's image end.
TEST_F(GuiScanTest, APreviewAnswersItsFirstImageAndEndsAtTheImageEnd) {
  Script({"send \t<uiready/>", "wait <uicreate>",
          "send \t<requestpreview><previewimageacquire>false</previewimageacquire></requestpreview>",
          "wait <reportimage>", "sleep 300", "send \t<imageend/>", "sleep 60000"});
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
  EXPECT_FALSE(Logged("Preview: a pass from the flatbed..."));
}

}  // namespace
