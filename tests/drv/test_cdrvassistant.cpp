// The driver assistant in a scan through the driver's task road on the
// simulated duplex model: the manager's decisions, the interactive
// multifeed settled by the assistpanel stand-in, the bounce, a missing
// program and an assistant that dies in the middle of an episode.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "drv/drv_cdrvassistantimpl.h"

#include "tests/drv/test_drv_assistant_support.h"
#include "tests/drv/test_drv_scan_support.h"

using assisttest::ImageReport;
using assisttest::Request;
using drvtest::Element;
using drvtest::Status;

namespace {

const unsigned int kTagForceDriverAssistantBounce = 1016;

class AssistantScanTest : public drvtest::DriverSessionTest {
 protected:
  void SetUp() override {
    DriverSessionTest::SetUp();
    m_assistant = std::make_unique<assisttest::Assistant>(m_dir);
  }
  void TearDown() override {
    m_driver.reset();
    m_assistant.reset();
    DriverSessionTest::TearDown();
  }
  std::string Set(const std::string& a_id, const std::string& a_value) {
    return Command("<set><id>" + a_id + "</id><valuecurrent>" + a_value + "</valuecurrent></set>");
  }
  // A duplex session whose multifeed detection holds a multifed sheet for
  // the user.
  void OpenInteractive(int a_iSheets) {
    Open("simduplex", "", a_iSheets);
    if (HasFatalFailure()) return;
    ASSERT_EQ("success", Status(Set("inputdocument", "twosided")));
    ASSERT_EQ("success", Status(Set("multifeedlengthenabled", "true")));
    const std::string set = Set("multifeedresponse", "interactiveholdpaperatexit");
    ASSERT_EQ("success", Status(set)) << set;
  }
  CDrvAssistant* Facade() { return m_driver->GetDrvAssistant(); }
  // The tasks the device received that hold the text.
  std::vector<std::string> DeviceTasks(const std::string& a_text) {
    std::vector<std::string> found;
    for (const std::string& task : m_device->Tasks())
      if (task.find(a_text) != std::string::npos) found.push_back(task);
    return found;
  }
  static bool Mentions(const std::vector<Image>& a_images, const std::string& a_text) {
    for (const Image& image : a_images)
      if (image.szReply.find(a_text) != std::string::npos) return true;
    return false;
  }
  std::unique_ptr<assisttest::Assistant> m_assistant;
};

TEST_F(AssistantScanTest, TheAssistantSettlesAMultifedSheetOfADuplexScan) {
  OpenInteractive(10);
  if (HasFatalFailure()) return;
  m_device->pfnScanTrouble("multifeed", 4);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  std::string final;
  const std::vector<Image> images = Drain(&final);
  EXPECT_EQ("endofoutput", Status(final)) << final;
  // Every page but the held sheet's reached the host.
  EXPECT_EQ(18u, images.size());
  EXPECT_FALSE(Mentions(images, "sheet0004"));
  EXPECT_TRUE(Mentions(images, "sheet0005"));
  // The assistant saw the sheet, ended its two images and decided.
  ASSERT_EQ(2u, m_assistant->ReceivedWith("showimage").size());
  EXPECT_EQ(1u, m_assistant->ReceivedWith("showbegin").size());
  EXPECT_EQ(1u, m_assistant->ReceivedWith("showend").size());
  EXPECT_EQ("continue", Element(m_assistant->ReceivedWith("userinput")[0], "useraction"));
  size_t imageEnds = 0;
  for (const std::string& sent : m_assistant->Sent()) imageEnds += sent.find("<imageend>") != std::string::npos;
  EXPECT_EQ(2u, imageEnds);
  const std::vector<std::string> decisions = DeviceTasks("<userinput>");
  ASSERT_EQ(1u, decisions.size());
  EXPECT_NE(std::string::npos, decisions[0].find("<useraction>continue</useraction>")) << decisions[0];
  EXPECT_EQ("success", Status(Command("<scanend/>")));
  ASSERT_TRUE(m_assistant->Got("interfaceclose"));
  EXPECT_TRUE(guitest::WaitUntil([] { return guitest::ChildNamed("assistpanel") == 0; }));
}

// Which of the two roads that find the assistant gone in an episode meets
// the decision first: the channel threads that saw it go, or the scan
// thread whose request for the decision could not be delivered.
enum class Noticed { BeforeTheRefusal, AfterTheRefusal };

// The order forced through the body's hook.  The scan thread, once it has
// asked for the decision, waits until the writer has lost the channel (so
// that the request is refused) and, when the going comes first, until a
// channel thread has taken the decision.  The channel threads wait, before
// they take the decision, until the scan thread has asked for it or until
// it has answered the refused request alone.
class DeathOrder {
 public:
  explicit DeathOrder(Noticed a_noticed) : m_noticed(a_noticed) {
    s_pself = this;
    CDrvAssistantImpl::SetHook(&DeathOrder::At);
  }
  ~DeathOrder() {
    CDrvAssistantImpl::SetHook(nullptr);
    s_pself = nullptr;
  }
  // Both channel threads have handled the going and the refused request
  // was answered: every decision there is to take has been taken.
  bool WaitForTheEnd() {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_cv.wait_for(lock, std::chrono::seconds(120), [this] { return m_blRefused && m_iGoneDone == 2; });
  }
  std::string Failures() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_failures;
  }

 private:
  static void At(CDrvAssistantImpl* a_pbody, EDRVASSISTANTHOOK a_ehook) { s_pself->Step(a_pbody, a_ehook); }

  void Step(CDrvAssistantImpl* a_pbody, EDRVASSISTANTHOOK a_ehook) {
    std::unique_lock<std::mutex> lock(m_mutex);
    switch (a_ehook) {
      case DRVASSISTANT_HOOK_ASKED:
        m_blAsked = true;
        m_cv.notify_all();
        Await(lock, "the scan thread's wait for the channel to be lost and the decision taken", [&] {
          return a_pbody->IsChannelLost() &&
                 (m_noticed == Noticed::AfterTheRefusal ||
                  a_pbody->GetShowState() == (uint32_t)DRVASSISTANT_SHOWSTATE_USERACTION);
        });
        break;
      case DRVASSISTANT_HOOK_REFUSED:
        m_blRefused = true;
        break;
      case DRVASSISTANT_HOOK_GONE:
        Await(lock, "a channel thread's wait for the scan thread",
              [&] { return m_noticed == Noticed::BeforeTheRefusal ? m_blAsked : m_blRefused; });
        break;
      case DRVASSISTANT_HOOK_GONEDONE:
        ++m_iGoneDone;
        break;
      default:
        break;
    }
    m_cv.notify_all();
  }

  // The channel state is the body's own: it is looked at again at least
  // every 10 ms.
  template <typename Condition>
  void Await(std::unique_lock<std::mutex>& a_lock, const char* a_szWhat, Condition a_condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    while (!a_condition()) {
      if (std::chrono::steady_clock::now() > deadline) {
        m_failures += std::string(a_szWhat) + " ran out\n";
        return;
      }
      m_cv.wait_for(a_lock, std::chrono::milliseconds(10));
    }
  }

  static DeathOrder* s_pself;
  const Noticed m_noticed;
  std::mutex m_mutex;
  std::condition_variable m_cv;
  bool m_blAsked = false;
  bool m_blRefused = false;
  int m_iGoneDone = 0;
  std::string m_failures;
};
DeathOrder* DeathOrder::s_pself = nullptr;

// The order outlives the driver: a thread of the assistant may still be
// in its hook until the driver has gone.
class AssistantDeathTest : public AssistantScanTest, public ::testing::WithParamInterface<Noticed> {
 protected:
  void TearDown() override {
    AssistantScanTest::TearDown();
    m_order.reset();
  }
  std::unique_ptr<DeathOrder> m_order;
};

// The assistant dies on the first image of the held sheet; its going and
// the refused request meet the decision in the order forced.  Exactly one
// decision reaches the scanner, the action it proposed, and the scan ends.
TEST_P(AssistantDeathTest, AScanWhoseAssistantDiesInAnEpisodeStillEnds) {
  m_assistant->Script({"die showimage 1"});
  OpenInteractive(6);
  if (HasFatalFailure()) return;
  // The scan runs up to the request without the host's polls, so that
  // every decision is in the host's queue before the host takes one and
  // the scanner can go on.
  ASSERT_EQ("success", Status(Set("autoscan", "false")));
  m_order = std::make_unique<DeathOrder>(GetParam());
  m_device->pfnScanTrouble("multifeed", 2);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  const bool ended = m_order->WaitForTheEnd();
  EXPECT_EQ("", m_order->Failures());
  ASSERT_TRUE(ended) << LogText();
  // The road forced took the decision.
  EXPECT_EQ(GetParam() == Noticed::BeforeTheRefusal ? 1u : 0u,
            LogCount("DrvAssistant>>> the Driver Assistant left before deciding, taking <"));
  std::string final;
  const std::vector<Image> images = Drain(&final);
  EXPECT_EQ("endofoutput", Status(final)) << final;
  EXPECT_EQ(10u, images.size());
  EXPECT_FALSE(Mentions(images, "sheet0002"));
  // The scanner got the action it proposed, once.
  const std::vector<std::string> decisions = DeviceTasks("<userinput>");
  ASSERT_EQ(1u, decisions.size());
  EXPECT_NE(std::string::npos, decisions[0].find("<useraction>")) << decisions[0];
  EXPECT_EQ("success", Status(Command("<scanend/>")));
}

INSTANTIATE_TEST_SUITE_P(Orders, AssistantDeathTest,
                         ::testing::Values(Noticed::BeforeTheRefusal, Noticed::AfterTheRefusal),
                         [](const ::testing::TestParamInfo<Noticed>& a_info) {
                           return std::string(a_info.param == Noticed::BeforeTheRefusal ? "GoneFirst" : "RefusedFirst");
                         });

TEST_F(AssistantScanTest, APaperJamBeforeAnyRequestReachesTheHostAlsoWithAnAssistantRunning) {
  OpenInteractive(2);
  if (HasFatalFailure()) return;
  EXPECT_EQ(DRV_ASSISTANT_NOTTAKEN, assisttest::Offer(Facade(), DEV_STS_PAPERJAM, "\t<reportstatus/>\n"));
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  ASSERT_TRUE(m_assistant->Got("sessionbegin"));
  ASSERT_TRUE(guitest::WaitUntil([&] { return !m_assistant->Sent().empty() && m_assistant->Sent().size() >= 2; }));
  EXPECT_EQ(DEV_STS_SUCCESS, (EDEVSTS)m_driver->ImageQueuePush(true, DEV_STS_PAPERJAM, "\t<reportstatus/>\n"));
  EXPECT_EQ("paperjam", Status(NextOutput()));
  EXPECT_EQ(0u, m_assistant->ReceivedWith("showbegin").size());
  EXPECT_EQ("success", Status(Command("<scanrequeststop/>")));
  Drain(nullptr);
  EXPECT_EQ("success", Status(Command("<scanend/>")));
}

// A host that destroys the driver while the assistant is asked for the
// user's decision on a multifed sheet kept in hand: the assistant is
// closed, and every thread ends before the driver goes (clean under the
// address sanitizer).
TEST_F(AssistantScanTest, DestroyingTheDriverDuringAnEpisodeClosesTheAssistantFirst) {
  m_assistant->Script({"decision wait"});
  OpenInteractive(4);
  if (HasFatalFailure()) return;
  // The host's polls come back at once while the assistant has the sheet.
  ASSERT_EQ("success", Status(Set("autoscan", "false")));
  m_device->pfnScanTrouble("multifeed", 2);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  // The host takes what comes until the assistant is asked to decide,
  // which it never does.
  ASSERT_TRUE(guitest::WaitUntil([&] {
    const std::string reply = Command("<getoutput/>");
    if (Status(reply) == "success")
      Command("<imageend><imagefilename>" + Element(reply, "imagefilename") + "</imagefilename></imageend>");
    return !m_assistant->ReceivedWith("userinput").empty();
  })) << LogText();
  m_driver.reset();
  EXPECT_FALSE(Logged("thr>>> something is wrong, a thread we asked to stop isn't terminating")) << LogText();
  EXPECT_EQ(1u, m_assistant->ReceivedWith("interfaceclose").size());
  EXPECT_TRUE(guitest::WaitUntil([] { return guitest::ChildNamed("assistpanel") == 0; }));
}

// Forced bounce: no process at scan begin; the first request starts it
// and the bounce after the decision closes it before the scan ends.
TEST_F(AssistantScanTest, AForcedBounceStartsTheAssistantPerRequestAndClosesItAfterTheDecision) {
  Cfg(kTagForceDriverAssistantBounce, "1", DRV_CFGSECTION_DSIDENTITY);
  OpenInteractive(3);
  if (HasFatalFailure()) return;
  m_device->pfnScanTrouble("multifeed", 2);
  m_device->pfnScanTrouble("hold", 3);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  // Sheet 1 reaches the host before anything else happens.
  EXPECT_EQ("success", Status(NextOutput()));
  EXPECT_TRUE(m_assistant->Received().empty());
  // The episode of sheet 2 starts the assistant; the host's poll takes the
  // decision, and the bounce closes the assistant while sheet 3 is still
  // in hand.
  ASSERT_TRUE(guitest::WaitUntil([&] {
    const std::string reply = Command("<getoutput/>");
    if (Status(reply) == "success")
      Command("<imageend><imagefilename>" + Element(reply, "imagefilename") + "</imagefilename></imageend>");
    return !m_assistant->ReceivedWith("interfaceclose").empty();
  }));
  EXPECT_EQ(1u, m_assistant->ReceivedWith("userinput").size());
  EXPECT_TRUE(guitest::WaitUntil([] { return guitest::ChildNamed("assistpanel") == 0; }));
  EXPECT_EQ("success", Status(Command("<scanrequeststop/>")));
  Drain(nullptr);
  EXPECT_EQ("success", Status(Command("<scanend/>")));
}

// Without the program the manager answers: the scanner's request comes
// back as its own proposal, images are ended without the host.
TEST_F(AssistantScanTest, AMissingProgramLeavesTheAnswerToTheManagerForThatScanOnly) {
  OpenInteractive(2);
  if (HasFatalFailure()) return;
  {
    testsupport::ScopedEnv missing("VSQ_FORCEASSISTPANEL", (m_dir / "nowhere/assistpanel").c_str());
    m_device->pfnScanTrouble("hold", 1);
    ASSERT_EQ("success", Status(Command("<scanbegin/>")));
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, assisttest::Offer(Facade(), DEV_STS_USERACTION, Request("rescan").c_str()));
    // In the same episode an image is ended without the host, an entry
    // without texts is dropped.
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, assisttest::Offer(Facade(), DEV_STS_SUCCESS, ImageReport("taken.tif").c_str()));
    EXPECT_EQ(DRV_ASSISTANT_TAKEN, assisttest::Offer(Facade(), DEV_STS_SUCCESS, nullptr));
    EXPECT_EQ("noimageready", Status(Command("<getoutput/>")));
    ASSERT_TRUE(guitest::WaitUntil([&] { return !DeviceTasks("<userinput>").empty(); }));
    const std::vector<std::string> decisions = DeviceTasks("<userinput>");
    ASSERT_EQ(1u, decisions.size());
    EXPECT_NE(std::string::npos, decisions[0].find("\t<userinput>\n\t\t<useraction>rescan</useraction>\n</userinput>\n"))
        << decisions[0];
    EXPECT_EQ("success", Status(Command("<scanrequeststop/>")));
    Drain(nullptr);
    EXPECT_EQ("success", Status(Command("<scanend/>")));
    EXPECT_TRUE(m_assistant->Received().empty());
  }
  // The next scan's manager finds the program again.
  m_device->pfnScanTrouble("hold", 1);
  ASSERT_EQ("success", Status(Command("<scanbegin/>")));
  EXPECT_TRUE(m_assistant->Got("sessionbegin"));
  EXPECT_EQ("success", Status(Command("<scanrequeststop/>")));
  Drain(nullptr);
  EXPECT_EQ("success", Status(Command("<scanend/>")));
}

}  // namespace
