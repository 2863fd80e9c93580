// Driver events: the 32-slot table that producers fill and the host's
// event list empties, and the callbacks of the device-manager library.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "dev/dev_cdevimpl.h"
#include "os/os_cossync.h"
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
  // A poll as the driver answers it, with a builder of the driver's size:
  // the words and values of its events as libxml2 reads them (from its
  // canonical form, which carries no CDATA), empty for a list of none.
  std::vector<std::pair<std::string, std::string>> Poll(std::string* a_preply) {
    COsXmlTask task(nullptr, DEV_EVENT_LIST_REPLY_SIZE);
    const EOSSTS eossts = m_impl->GetDriverEvent(&task);
    *a_preply = task.GetTaskBuffer();
    const std::string path = m_dir / "poll.xml";
    testsupport::WriteFileText(path, *a_preply);
    std::string canonical;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--c14n", path}, &canonical)) << *a_preply;
    std::vector<std::pair<std::string, std::string>> events;
    EXPECT_EQ(eossts == OS_STS_SUCCESS, a_preply->find("<status>success</status>") != std::string::npos);
    if (eossts != OS_STS_SUCCESS) return events;
    for (size_t at = canonical.find("<eventitem>"); at != std::string::npos; at = canonical.find("<eventitem>", at + 1))
      events.emplace_back(Unescaped(Inner(canonical, "event", at)), Unescaped(Inner(canonical, "value", at)));
    EXPECT_FALSE(events.empty()) << *a_preply;
    return events;
  }
  static std::string Inner(const std::string& a_text, const std::string& a_name, size_t a_at) {
    const size_t open = a_text.find("<" + a_name + ">", a_at), close = a_text.find("</" + a_name + ">", a_at);
    return open == std::string::npos || close < open ? "" : a_text.substr(open + a_name.size() + 2, close - open - a_name.size() - 2);
  }
  static std::string Unescaped(std::string a_text) {
    for (const auto& entity : {std::make_pair("&lt;", "<"), std::make_pair("&gt;", ">"), std::make_pair("&#xD;", "\r"),
                               std::make_pair("&amp;", "&")})
      for (size_t at = a_text.find(entity.first); at != std::string::npos; at = a_text.find(entity.first, at + 1))
        a_text.replace(at, strlen(entity.first), entity.second);
    return a_text;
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

// Every slot filled with a value of the longest the table keeps: plain
// values are listed all in one poll; values whose every character needs a
// CDATA split take more room than one reply has, and those that do not fit
// wait whole for the next poll, the host's event set again meanwhile.
// Whatever the value, every reply parses and lists each event once, whole
// and in the order queued.
TEST_F(DriverEvents, EveryEventOfAFullTableIsListedWholeInOrder) {
  const struct {
    const char* szName;
    std::string value;
    bool blOnePoll;
  } rows[] = {
      {"plain", std::string(4095, 'v'), true},
      {"split at every character", [] {
         std::string text;
         while (text.size() + 3 <= 4095) text += "]]>";
         return text;
       }(), false},
  };
  COsSync named;
  ASSERT_EQ(OS_STS_SUCCESS, named.SimpleEventOpen(m_impl->GetDriverEventName(), false));
  for (const auto& row : rows) {
    SCOPED_TRACE(row.szName);
    std::vector<std::string> queued;
    for (int slot = 0; slot < 32; slot++) {
      queued.push_back(std::to_string(slot) + row.value.substr(std::to_string(slot).size()));
      ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_DEVICEBUTTON, queued.back().c_str()));
    }
    std::vector<std::string> listed;
    int polls = 0;
    std::string reply;
    for (std::vector<std::pair<std::string, std::string>> events; polls <= 32 && listed.size() < queued.size(); polls++) {
      named.SimpleEventReset();
      events = Poll(&reply);
      ASSERT_FALSE(events.empty()) << "poll " << polls;
      for (const auto& event : events) {
        EXPECT_EQ("devicebutton", event.first);
        listed.push_back(event.second);
      }
      if (listed.size() < queued.size()) {
        EXPECT_EQ(OS_STS_SUCCESS, named.SimpleEventWait(0)) << "events left for the next poll keep the event set";
      }
    }
    EXPECT_EQ(queued, listed);
    EXPECT_EQ(row.blOnePoll, polls == 1) << polls << " polls";
    EXPECT_TRUE(Poll(&reply).empty()) << reply;
  }
  named.SimpleEventClose();
}

// A device that went offline announces no image: the image events queued
// with the offline event are not listed, also those a poll had no room for
// and left behind its stop.
TEST_F(DriverEvents, ImageEventsQueuedWithAnOfflineEventAreNotListedWhereverThePollStops) {
  std::string split;
  while (split.size() + 3 <= 4095) split += "]]>";
  m_impl->AllowNotifyImageAvailable(true);
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_DEVICEOFFLINE, "off"));
  for (int slot = 1; slot < 32; slot++) {
    const bool image = slot % 5 == 0;
    ASSERT_EQ(OS_STS_SUCCESS,
              m_impl->SetDriverEvent(image ? DEV_EVENT_IMAGEAVAILABLE : DEV_EVENT_DEVICEBUTTON, image ? "i" : split.c_str()));
  }
  std::vector<std::string> words;
  int polls = 0;
  std::string reply;
  for (std::vector<std::pair<std::string, std::string>> events; polls <= 32; polls++) {
    events = Poll(&reply);
    if (events.empty()) break;
    for (const auto& event : events) words.push_back(event.first);
  }
  EXPECT_LT(1, polls) << "the buttons' values fit one poll: nothing was left behind its stop";
  EXPECT_EQ(0, std::count(words.begin(), words.end(), "imageavailable"));
  EXPECT_EQ(1, std::count(words.begin(), words.end(), "deviceoffline"));
  EXPECT_EQ(25, std::count(words.begin(), words.end(), "devicebutton"));
}

// A list at its fullest with PnP changes and the report inquiry that an
// open completion brings: one poll, one document.
TEST_F(DriverEvents, PnpListsAndTheReportInquiryFitTheListWithAFullTable) {
  std::string list = "<pnpchange>";
  for (int number = 0;; number++) {
    const std::string device = "<device><pnp>added</pnp><model>m" + std::to_string(number) + "</model><devicefilename>" +
                               std::string(40, 'f') + "</devicefilename></device>";
    if (list.size() + device.size() + strlen("</pnpchange>") > 4095) break;
    list += device;
  }
  list += "</pnpchange>";
  ASSERT_LT(list.size(), 4096u);
  for (int slot = 0; slot < 31; slot++) ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_PNPCHANGE, list.c_str()));
  m_impl->CreateReportInquiry();
  ASSERT_EQ(OS_STS_SUCCESS, m_impl->SetDriverEvent(DEV_EVENT_OPENCOMPLETE, nullptr));
  std::string reply;
  EXPECT_EQ(32u, Poll(&reply).size());
  const std::string inquiry = m_impl->GetReportInquiry() ? m_impl->GetReportInquiry() : "";
  ASSERT_NE(std::string::npos, inquiry.find("<reportinquiry>"));
  EXPECT_NE(std::string::npos, reply.find("<reportinquiry>")) << reply.size();
  EXPECT_EQ(31 * Count(list, "<device>"), Count(reply, "<device>"));
  EXPECT_TRUE(Poll(&reply).empty());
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
