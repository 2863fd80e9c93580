// The GUI bridge under concurrent use: host tasks taking the interface lock,
// the dispatcher running the GUI's commands, the reader answering urgent
// ones and device threads showing messages, until the GUI is stopped while
// senders still wait for the mailbox.
#include <atomic>
#include <thread>
#include <vector>

#include "drv/drv_cdrvguimgr.h"
#include "tests/drv/test_drv_gui_support.h"

namespace {

using guitest::GuiTest;

class GuiThreadTest : public GuiTest {};

TEST_F(GuiThreadTest, HostDispatcherReaderAndDeviceThreadsShareTheBridge) {
  UsePanel();
  std::vector<std::string> script;
  for (int i = 0; i < 20; ++i) {
    script.push_back("send \t<uivisible/>");
    script.push_back("send \t<requestscancancel/>");
    script.push_back("join \t<nosuchcommand/>|\t<messagecleared><button>ok</button></messagecleared>");
  }
  script.push_back("send \t<uiready/>");
  script.push_back("sleep 60000");
  Script(script);
  StartPanel();
  ActValue(DRV_GUIACTION_SETSHOWUI, 1);
  CDrvGuiInterfaceLock lock = {{DRV_GUIACTION_INTERFACELOCK}, "DriverEntry"};
  CDrvGuiInterfaceUnlock unlock = {{DRV_GUIACTION_INTERFACEUNLOCK}, "DriverEntry"};
  std::atomic<bool> stop{false};
  std::thread host([&] {
    for (int i = 0; i < 200 && !stop; ++i) {
      m_gui->Action(DRV_GUIACTION_INTERFACELOCK, &lock);
      Act(DRV_GUIACTION_GETUIVISIBLE);
      ActValue(DRV_GUIACTION_MESSAGEMANAGERCLEAR, DEV_DLG_SCANNING);
      m_gui->Action(DRV_GUIACTION_INTERFACEUNLOCK, &unlock);
    }
  });
  std::vector<std::thread> devices;
  for (int t = 0; t < 3; ++t) {
    devices.emplace_back([&] {
      while (!stop) CDrvGuiMgr::MessageManagerStatic(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, 0, DEV_BUTTONS_OK);
    });
  }
  // Four tasks a round, then uiready.
  EXPECT_TRUE(PanelGot("reply='00000000000000000081'")) << LogText();
  host.join();
  // Stopped while the device threads still queue their messages.
  EXPECT_EQ(OS_STS_SUCCESS, Act(DRV_GUIACTION_STOP));
  stop = true;
  for (std::thread& device : devices) device.join();
  EXPECT_EQ(OS_STS_FAIL, Act(DRV_GUIACTION_ISGUIRUNNING));
}

// A bounce replaces the manager that device threads reach through the
// message procedure while they call it.
TEST_F(GuiThreadTest, ThreadsShowMessagesWhileTheFacadeBounces) {
  UsePanel(m_dir / "no-such-program");
  m_cfg->Set(DRV_CFGSECTION_DSIDENTITY, 1006, "1");
  MakeGui();
  // Each device thread shows a bounded number of messages: the manager's
  // lock lets readers in while a bounce waits, so threads calling without
  // end would hold the bounces off for as long as the machine is slow.
  std::atomic<int> shown{0};
  std::vector<std::thread> devices;
  for (int t = 0; t < 3; ++t) {
    devices.emplace_back([&] {
      for (int i = 0; i < 100; ++i) {
        CDrvGuiMgr::MessageManagerStatic(DEV_DLG_SCANNING, DEV_MSG_MULTIFEED, nullptr, 0, DEV_BUTTONS_OK);
        ++shown;
      }
    });
  }
  for (int i = 0; i < 20; ++i) m_gui->Bounce();
  for (std::thread& device : devices) device.join();
  EXPECT_EQ(300, shown.load());
  EXPECT_EQ(DRV_GUI_STS_NOGUIMANAGER, Act(DRV_GUIACTION_NOGUI));
}

}  // namespace
