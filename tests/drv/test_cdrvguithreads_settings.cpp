// The GUI's status pushes and device answers under concurrent use: health
// checks written while a scan starts and ends and its statistics reset, and
// calibration replies built in turns by the dispatcher and the reader.
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "db/db_cdbdatum.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;
using guitest::WaitUntil;

class GuiSettingsThreadTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    LoadModel();
    UsePanel();
  }
};

TEST_F(GuiSettingsThreadTest, HealthChecksRunWhileTheScanStateAndStatisticsChange) {
  Script({"send \t<uiready/>", "sleep 60000"});
  if (CDbDatum* online = m_database->Find(DB_ID_DEVICEONLINE)) online->SetCurrentLong(2);
  StartPanel();
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  std::atomic<bool> stop{false};
  // The scan's side: the scan begins and ends, its statistics start anew.
  std::thread scan([&] {
    while (!stop) {
      ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANNING);
      for (int i = 0; i < 1000 && !stop; ++i) {
        m_dev->ScanStatisticsReset();
        m_database->SetScanSource((EDBSCANSOURCE)(i % 2 ? 3 : 4));
      }
      ActValue(DRV_GUIACTION_SETSTATE, DRV_GUISTATE_SCANOVER);
    }
  });
  // While a scan shows, the writer checks once a second: wait for two.
  EXPECT_TRUE(WaitUntil([&] {
    size_t checks = 0;
    for (const std::string& text : Received())
      if (text.find("<notifydevicestatus>") != std::string::npos && text.find("reply='0000") != std::string::npos)
        ++checks;
    return checks >= 2;
  })) << LogText();
  stop = true;
  scan.join();
  EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
}

TEST_F(GuiSettingsThreadTest, CalibrationRepliesOfTheReaderAndTheDispatcherTakeTurns) {
  std::vector<std::string> script = {"send \t<uiready/>"};
  for (int i = 0; i < 15; ++i) {
    script.push_back("send \t<calibraterun/>");
    script.push_back("send \t<calibrateend/>");
  }
  script.push_back("sleep 60000");
  Script(script);
  StartPanel();
  // Every task answered, each once: 1 uiready and 30 calibration tasks.
  EXPECT_TRUE(PanelGot("reply='00000000000000000031'")) << LogText();
  for (int id = 2; id <= 31; ++id) {
    char reply[64];
    snprintf(reply, sizeof reply, "reply='%020d'", id);
    EXPECT_TRUE(PanelGot(reply)) << reply;
  }
  EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
}

}  // namespace
