// The scanner-service lists monitor: its folder callback and presence thread
// against the scanner-service stand-in, and the arrivals and removals Poll
// reads from the model's device list.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosdevicelist.h"
#include "os/os_cosusbnewpnplist.h"
#include "tests/os/test_cosusb_support.h"

namespace {

std::string ListOf(const std::vector<int>& a_serials) {
  std::string text = "<devicelist>";
  for (int serial : a_serials)
    text += "<device><group>models</group><devicetype>adf</devicetype><model>model1</model><folder>model1</folder>"
            "<vsscannerservice>true</vsscannerservice><usb><vid>0x40</vid><pid>0x101</pid><serialnumber>" +
            std::to_string(serial) + "</serialnumber></usb></device>";
  return text + "</devicelist>";
}

// What the monitor's callback was handed, read by the test's thread.
struct Seen {
  std::mutex mutex;
  int polls = 0;
  std::vector<std::string> events;

  int Polls() {
    std::lock_guard<std::mutex> guard(mutex);
    return polls;
  }
  std::vector<std::string> Events() {
    std::lock_guard<std::mutex> guard(mutex);
    return events;
  }
};

EOSSTS Note(void* a_pv, const char* a_szText) {
  Seen* seen = static_cast<Seen*>(a_pv);
  std::lock_guard<std::mutex> guard(seen->mutex);
  if (a_szText)
    seen->events.push_back(a_szText);
  else
    ++seen->polls;
  return OS_STS_SUCCESS;
}

class ListsMonitor : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    // The service's lists and its online marker share one folder here.
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "shared");
    m_name = "vsqsvc" + std::to_string(getpid());
    Cfg(OS_CFGTAG_SERVICENAME, m_name, OS_CFGSECTION_BRAND);
    m_program = InstallScannerService(m_dir / "system");
    // The paths are read from the configuration when it is built.
    m_monitor = std::make_unique<COsUsbNewPnpList>(nullptr);
  }
  void TearDown() override {
    m_monitor.reset();
    m_service.Stop();
    DeviceAccessTest::TearDown();
  }

  bool StartService() {
    return StartScannerService(&m_service, m_program, Lists(), m_name, m_dir / "service.out");
  }

  void WriteList(const std::string& a_text) { testsupport::WriteFileText(Lists() + "/model1.pnp.list", a_text); }

  // The changes of one Poll as (serial, action) pairs; empty for none.
  std::vector<std::pair<std::string, int>> Poll() {
    std::vector<std::pair<std::string, int>> changes;
    COsDeviceList* list = m_monitor->Poll();
    if (!list) return changes;
    for (OsUsbFind* p = list->LinkGetFirstAndLock("test", __FILE__, __LINE__, true); p; p = list->LinkGetNext(p))
      changes.emplace_back(p->szSerialNumber, (int)p->eosusbmonitoraction);
    list->LinkUnlock();
    delete list;
    return changes;
  }

  template <class F>
  static bool WaitFor(F a_done, int a_iMs = 10000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(a_iMs);
    while (!a_done()) {
      if (std::chrono::steady_clock::now() > end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
  }

  std::unique_ptr<COsUsbNewPnpList> m_monitor;
  testsupport::ChildProcess m_service;
  std::string m_name;
  std::string m_program;
};

using Changes = std::vector<std::pair<std::string, int>>;

TEST_F(ListsMonitor, PollReportsArrivalsAndRemovals) {
  ASSERT_TRUE(StartService());
  WriteList(ListOf({5}));
  EXPECT_EQ((Changes{{"5", 1}}), Poll());
  EXPECT_EQ(Changes{}, Poll()) << "unchanged";
  WriteList(ListOf({}));
  EXPECT_EQ((Changes{{"5", 2}}), Poll()) << "the old list, its device removed";
  WriteList(ListOf({6}));
  EXPECT_EQ((Changes{{"6", 1}}), Poll());
  WriteList(ListOf({7}));
  EXPECT_EQ((Changes{{"6", 2}, {"7", 1}}), Poll()) << "removed first, added second";
  // Texts of equal 16-bit sum are told apart: "102" and "201" swap two
  // bytes of the same lane of the ones'-complement sum.
  WriteList(ListOf({102}));
  EXPECT_EQ((Changes{{"7", 2}, {"102", 1}}), Poll());
  WriteList(ListOf({201}));
  EXPECT_EQ((Changes{{"102", 2}, {"201", 1}}), Poll());
  // A service that has gone reports the known device removed.
  m_service.Stop();
  EXPECT_EQ((Changes{{"201", 2}}), Poll());
}

// Anyone who may write the lists folder can put a FIFO there: it is read
// as a list that cannot be read, never waited on.
TEST_F(ListsMonitor, AFifoInPlaceOfTheListReadsAsAbsentWithoutWaiting) {
  ASSERT_TRUE(StartService());
  WriteList(ListOf({5}));
  EXPECT_EQ((Changes{{"5", 1}}), Poll());
  std::string list = Lists() + "/model1.pnp.list";
  ASSERT_EQ(0, unlink(list.c_str()));
  ASSERT_EQ(0, mkfifo(list.c_str(), 0600));
  Changes changes;
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { changes = Poll(); }, list)) << "Poll waited for a writer of the FIFO";
  EXPECT_EQ((Changes{{"5", 2}}), changes) << "an unreadable list is an absent one";

  // The folder callback, with the monitor running.
  ASSERT_EQ(0, unlink(list.c_str()));
  WriteList(ListOf({6}));
  Seen seen;
  auto polls = [&] { return seen.Polls(); };
  ASSERT_EQ(OS_STS_SUCCESS, m_monitor->MonitorStart(Note, &seen));
  ASSERT_TRUE(WaitFor([&] { return polls() >= 1; }, 30000)) << LogText();
  int before = polls();
  ASSERT_EQ(0, unlink(list.c_str()));
  ASSERT_EQ(0, mkfifo(list.c_str(), 0600));
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { WaitFor([&] { return polls() > before; }, 30000); }, list) && polls() > before)
      << "the folder callback never reported the list gone: it waits on the FIFO";
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { m_monitor->MonitorStop(); }, list)) << "the stop waited for the folder callback";
}

// A list cut short (a writer caught half way, or a hostile one) does not
// parse whole: it is no list, so it reports nothing, least of all the
// removal of the known device.
TEST_F(ListsMonitor, ACutListReportsNothing) {
  ASSERT_TRUE(StartService());
  WriteList(ListOf({5}));
  EXPECT_EQ((Changes{{"5", 1}}), Poll());
  std::string whole = ListOf({5});
  const std::string cuts[] = {"<devicelist><device>", whole.substr(0, whole.size() - 5),
                              whole.substr(0, whole.find("</device>")), "<devicelist>"};
  for (const std::string& cut : cuts) {
    WriteList(cut);
    EXPECT_EQ(Changes{}, Poll()) << cut;
    EXPECT_EQ(Changes{}, Poll()) << "read again unchanged: " << cut;
  }
  WriteList(ListOf({5}));
  EXPECT_EQ(Changes{}, Poll()) << "the same device as before the cut";
  WriteList(ListOf({}));
  EXPECT_EQ((Changes{{"5", 2}}), Poll());
}

TEST_F(ListsMonitor, StartedTwiceTheSecondStartIsRefused) {
  Seen seen;
  ASSERT_EQ(OS_STS_SUCCESS, m_monitor->MonitorStart(Note, &seen));
  EXPECT_EQ(OS_STS_FAIL, m_monitor->MonitorStart(Note, &seen));
  EXPECT_TRUE(Logged("usbpnp>>> pnp.list file monitor is already running..."));
  m_monitor->MonitorStop();
  m_monitor->MonitorStop();
}

TEST_F(ListsMonitor, ThreadsReportListChangesEventsAndAServiceThatEnds) {
  Seen seen;
  ASSERT_EQ(OS_STS_SUCCESS, m_monitor->MonitorStart(Note, &seen));
  ASSERT_TRUE(StartService());
  auto polls = [&] { return seen.Polls(); };
  auto events = [&] { return seen.Events(); };
  ASSERT_TRUE(WaitFor([&] { return polls() >= 1 && !events().empty(); })) << LogText();
  EXPECT_EQ("<events generation='1'/>", events().front());
  // The same event text written again is not handed over again; a new one
  // is.
  testsupport::WriteFileText(Lists() + "/model1.events", "<events generation='1'/>");
  testsupport::WriteFileText(Lists() + "/model1.events", "<events generation='9'/>");
  ASSERT_TRUE(WaitFor([&] { return events().size() >= 2; })) << LogText();
  EXPECT_EQ("<events generation='9'/>", events()[1]);
  EXPECT_EQ(2u, events().size());
  // The service ends without touching its files: the presence thread
  // notices.
  int before = polls();
  kill(m_service.pid(), SIGKILL);
  ASSERT_TRUE(WaitFor([&] { return polls() > before; }, 20000)) << LogText();
  m_monitor->MonitorStop();
}

TEST_F(ListsMonitor, AnEmptiedEventsFileResetsAndAMarkerNobodyLocksIsOffline) {
  Seen seen;
  ASSERT_EQ(OS_STS_SUCCESS, m_monitor->MonitorStart(Note, &seen));
  ASSERT_TRUE(StartService());
  auto polls = [&] { return seen.Polls(); };
  auto events = [&] { return seen.Events(); };
  ASSERT_TRUE(WaitFor([&] { return polls() >= 1 && events().size() == 1; })) << LogText();
  // Emptied, the events file resets its sum: the same text written again
  // is a new event.  The watcher compares the folder with a snapshot before
  // each callback, so before the text goes back both must have seen the
  // file empty, or the text matches the snapshot and no callback comes.
  // Only reads after the emptying count (the watcher may have read the file
  // empty while the service created it); the first may follow a snapshot
  // taken just before the emptying, the second follows one taken after the
  // first.  A file that means nothing to the monitor makes the watcher look
  // at the folder again.
  const std::string readEmpty = "event>>> event=<> (curr=0/prev=";
  auto emptyReads = [&] { return testsupport::CountOf(LogText(), readEmpty); };
  const size_t emptyReadsBefore = emptyReads();
  testsupport::WriteFileText(Lists() + "/model1.events", "");
  ASSERT_TRUE(WaitFor([&] { return emptyReads() > emptyReadsBefore; }, 30000)) << LogText();
  testsupport::WriteFileText(Lists() + "/unrelated", "look again");
  ASSERT_TRUE(WaitFor([&] { return emptyReads() > emptyReadsBefore + 1; }, 30000)) << LogText();
  testsupport::WriteFileText(Lists() + "/model1.events", events().front());
  ASSERT_TRUE(WaitFor([&] { return events().size() == 2; })) << LogText();
  EXPECT_EQ(events()[0], events()[1]);
  // The service process runs on, but nobody holds the lock of the marker
  // any more: after its lock tests the callback reports the change.
  int before = polls();
  std::string marker = Lists() + "/online";
  ASSERT_EQ(0, unlink(marker.c_str()));
  testsupport::WriteFileText(marker, "");
  // An empty file for an empty one is no change of the folder: a new event
  // text is.
  testsupport::WriteFileText(Lists() + "/model1.events", "<events generation='2'/>");
  ASSERT_TRUE(WaitFor([&] { return polls() > before; }, 30000)) << LogText();
  EXPECT_EQ(2u, events().size()) << "offline: the events are not read";
  m_monitor->MonitorStop();
}

}  // namespace
