// Driver events: the 32-slot table that producers fill and the host's
// event list empties, and the callbacks of the device-manager library.
#include <gtest/gtest.h>

#include <string>

#include "dev/dev_cdevimpl.h"
#include "os/os_cosxmltask.h"
#include "tests/dev/test_scan_support.h"
#include "tests/support/support.h"

namespace {

class DriverEvents : public devtest::ScanTest {
 protected:
  void SetUp() override {
    ScanTest::SetUp();
    Open("simsimplex", false);
    // The session begin's own events (the device coming online) go first.
    ASSERT_EQ(0, m_feeder->pfnWaitDelivered(60000));
    COsXmlTask task(nullptr, 0x10000);
    m_impl->GetDriverEvent(&task);
  }
  // The host's event list: the reply text, and the result.
  std::string List(EOSSTS* a_peossts = nullptr) {
    COsXmlTask task(nullptr, 0x10000);
    const EOSSTS eossts = m_impl->GetDriverEvent(&task);
    if (a_peossts) *a_peossts = eossts;
    const std::string text = task.GetTaskBuffer();
    const std::string path = m_dir / "events.xml";
    testsupport::WriteFileText(path, text);
    std::string output;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", path}, &output)) << text << output;
    return text;
  }
  static int Count(const std::string& a_text, const std::string& a_what) {
    int count = 0;
    for (size_t at = a_text.find(a_what); at != std::string::npos; at = a_text.find(a_what, at + 1)) count++;
    return count;
  }
};

TEST_F(DriverEvents, TheThirtyThirdEventEmptiesTheTableAndIsLost) {
  for (int i = 0; i < 32; i++) ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_DEVICEBUTTON, "b"));
  EXPECT_EQ(OS_STS_FAIL, m_impl->SetDriverEvent(DEV_EVENT_DEVICEBUTTON, "lost"));
  EXPECT_TRUE(Logged("No more empty slot for event 1..."));
  EOSSTS eossts;
  const std::string text = List(&eossts);
  EXPECT_EQ(OS_STS_FAIL, eossts);
  EXPECT_NE(std::string::npos, text.find("<status>fail</status>"));
  EXPECT_TRUE(Logged("No event in the queue"));
}

TEST_F(DriverEvents, AnOfflineDeviceHidesItsImageEventsAndBothAreRemoved) {
  m_impl->AllowNotifyImageAvailable(true);
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_IMAGEAVAILABLE, nullptr));
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_DEVICEOFFLINE, nullptr));
  EOSSTS eossts;
  const std::string text = List(&eossts);
  EXPECT_EQ(OS_STS_SUCCESS, eossts);
  EXPECT_EQ(1, Count(text, "<eventitem>"));
  EXPECT_NE(std::string::npos, text.find("<event>deviceoffline</event>"));
  EXPECT_NE(std::string::npos, text.find("<folder><![CDATA[simsimplex]]></folder>")) << text;
  List(&eossts);
  EXPECT_EQ(OS_STS_FAIL, eossts) << "both were removed";
}

TEST_F(DriverEvents, ListsKeepTheOrderOfQueuingAndCarryPnpTextAsXml) {
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_UIBUTTON, "ok"));
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_PNPCHANGE, "<pnp><serial>A1</serial></pnp>"));
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_LAMPSWARMING, "a<b"));
  const std::string text = List();
  const size_t ui = text.find("uibutton"), pnp = text.find("pnpchange"), lamps = text.find("lampswarming");
  EXPECT_TRUE(ui < pnp && pnp < lamps) << text;
  EXPECT_NE(std::string::npos, text.find("<serial>A1</serial>")) << text;
}

TEST_F(DriverEvents, SkippingAllowingAndUnknownEvents) {
  struct Case {
    bool blSkip, blAllow;
    EDEVEVENT edevevent;
    bool blQueued;
  } cases[] = {
      {true, true, DEV_EVENT_UIBUTTON, true},         {true, true, DEV_EVENT_IDMODIFIED, false},
      {false, false, DEV_EVENT_IMAGEAVAILABLE, false}, {false, true, DEV_EVENT_IMAGEAVAILABLE, true},
      {false, true, (EDEVEVENT)13, false},             {false, true, DEV_EVENT_UNDEFINED, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE((int)c.edevevent);
    m_impl->SkipSendingEvent(c.blSkip);
    m_impl->AllowNotifyImageAvailable(c.blAllow);
    m_impl->SetDriverEvent(c.edevevent, "v");
    EOSSTS eossts;
    List(&eossts);
    EXPECT_EQ(c.blQueued ? OS_STS_SUCCESS : OS_STS_FAIL, eossts);
  }
  // An unknown event is refused, so the events after it still list.
  m_impl->SkipSendingEvent(false);
  EXPECT_EQ(OS_STS_FAIL, m_impl->SetDriverEvent((EDEVEVENT)40, "x"));
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_DEVICEONLINE, nullptr));
  EXPECT_NE(std::string::npos, List().find("deviceonline"));
}

TEST_F(DriverEvents, ButtonCallbacksQueueTheButtonOfALiveBody) {
  ASSERT_EQ(DEV_STS_SUCCESS,
            m_link->RegisterCallback(DB_FIRMWARE_ADF, "buttonevent", CDevImpl::CallBackButtonEventAdf, m_impl));
  m_feeder->pfnCallback("buttonevent", "<button>start</button>", 1);
  m_feeder->pfnCallback("buttonevent", "<button></button>", 1);
  ASSERT_EQ(0, m_feeder->pfnWaitDelivered(60000));
  const std::string text = List();
  EXPECT_EQ(1, Count(text, "<eventitem>")) << text;
  EXPECT_NE(std::string::npos, text.find("<value><![CDATA[start]]></value>"));
  // A text naming no live body is logged and ignored.
  std::string stale = "<callbackname>buttonevent</callbackname><userargumentptr>1234</userargumentptr><button>x</button>";
  CDevImpl::CallBackButtonEventAdf(&stale[0]);
  std::string other = "<callbackname>imageavailable</callbackname>";
  CDevImpl::CallBackButtonEventAdf(&other[0]);
  EOSSTS eossts;
  List(&eossts);
  EXPECT_EQ(OS_STS_FAIL, eossts);
  EXPECT_TRUE(Logged("Unknown callbackname <imageavailable>..."));
}

}  // namespace
