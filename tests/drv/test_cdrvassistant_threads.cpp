// The driver assistant between threads: offers on a scan thread against
// the host thread's bounces and scan ends, and the show protocol's offers
// against the dispatcher running the assistant's image ends and decision.
#include <atomic>
#include <thread>

#include "drv/drv_cdrvassistantimpl.h"
#include "tests/drv/test_drv_assistant_support.h"

namespace {

using assisttest::ImageReport;
using assisttest::Request;

class AssistantThreadTest : public guitest::GuiTest {};

TEST_F(AssistantThreadTest, OffersNeverMeetABounceOrAScanEndHalfWay) {
  // No program: every manager answers for itself.
  testsupport::ScopedEnv missing("VSQ_FORCEASSISTPANEL", (m_dir / "nowhere").c_str());
  CDrvAssistant facade(m_database.get(), nullptr);
  std::atomic<int> taken{0};
  std::thread scan([&] {
    for (int i = 0; i < 300; ++i) {
      taken += assisttest::Offer(&facade, DEV_STS_USERACTION, Request("continue").c_str()) == DRV_ASSISTANT_TAKEN;
      assisttest::Offer(&facade, DEV_STS_SUCCESS, ImageReport("page.tif").c_str());
    }
  });
  for (int i = 0; i < 100; ++i) {
    facade.Bounce();
    facade.Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  }
  scan.join();
  // A request opens the episode of whichever manager it reaches.
  EXPECT_EQ(300, taken.load());
}

TEST_F(AssistantThreadTest, OffersAndTheDispatcherShareTheShowState) {
  assisttest::Assistant assistant(m_dir);
  assistant.Script({"imageend now", "decision continue"});
  CDrvAssistantImpl body(m_database.get(), nullptr, DRV_ASSISTPANEL_PATH);
  ASSERT_EQ(0, body.Action(DRV_ASSISTANTACTION_SCANBEGIN, nullptr));
  ASSERT_EQ(0, body.WaitForDrvAssistant(60000)) << LogText();
  for (int episode = 0; episode < 3; ++episode) {
    for (int i = 0; i < 10; ++i) {
      CDrvAssistantActionUserAction image(DEV_STS_SUCCESS, ImageReport("p" + std::to_string(i) + ".tif").c_str(),
                                          Request("show").c_str());
      EXPECT_EQ(DRV_ASSISTANT_TAKEN, body.Action(DRV_ASSISTANTACTION_USERACTION, &image));
    }
    CDrvAssistantActionUserAction end(DEV_STS_ENDOFSHEET, "", nullptr);
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, body.Action(DRV_ASSISTANTACTION_USERACTION, &end));
    CDrvAssistantActionUserAction request(DEV_STS_USERACTION, Request("continue").c_str(), nullptr);
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, body.Action(DRV_ASSISTANTACTION_USERACTION, &request));
    ASSERT_TRUE(guitest::WaitUntil(
        [&] { return body.GetShowState() == (uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION; }));
    body.Action(DRV_ASSISTANTACTION_HIDE, nullptr);
  }
  body.Action(DRV_ASSISTANTACTION_SCANEND, nullptr);
  EXPECT_EQ(30u, assistant.ReceivedWith("showimage").size());
}

}  // namespace
