// The udevadm stand-in as the service meets it with the network source on:
// two monitors (its USB reader and its adapter reader) run at once, and a
// real "udevadm monitor" gives every event to each of them.  The test
// writes the events to one FIFO, as the service's tests do.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/os/test_cosusbmonitor_support.h"
#include "tests/support/support.h"

namespace {

const char kHeader[] = "UDEV - the event which udev sends out after rule processing\n\n";

std::string Event(int a_iNumber) {
  char block[256];
  snprintf(block, sizeof block,
           "UDEV  [4321.%06d] add      /devices/pci0000:00/0000:00:14.0/usb1/1-%d (usb)\nACTION=add\n"
           "SUBSYSTEM=usb\nSEQNUM=%d\n\n",
           a_iNumber, a_iNumber, a_iNumber);
  return block;
}

std::string Events(int a_iFirst, int a_iEnd) {
  std::string text;
  for (int i = a_iFirst; i < a_iEnd; ++i) text += Event(i);
  return text;
}

class UdevadmStandIn : public ::testing::Test {
 protected:
  void SetUp() override {
    m_fifo = m_dir / "udev.fifo";
    ASSERT_EQ(0, mkfifo(m_fifo.c_str(), 0600));
    // Held open for reading and writing, so that a monitor never meets an end.
    m_fd = open(m_fifo.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(m_fd, 0);
    m_env.reset(new testsupport::ScopedEnv("MONITORTOOLS_UDEV_FIFO", m_fifo.c_str()));
  }
  void TearDown() override {
    m_monitors.clear();
    if (m_fd >= 0) close(m_fd);
  }

  // A monitor started, and its header awaited: from then on it gets every
  // event, as the real program does once it has said so.
  void StartMonitor() {
    std::string output = m_dir / ("monitor" + std::to_string(m_monitors.size()) + ".out");
    m_outputs.push_back(output);
    m_monitors.emplace_back(new testsupport::ChildProcess());
    ASSERT_TRUE(m_monitors.back()->Start({MonitorTool("sbin/udevadm"), "monitor", "--udev", "--property"}, output));
    ASSERT_TRUE(m_monitors.back()->WaitForOutput(output, kHeader, 30000)) << testsupport::ReadFileText(output);
  }

  void Send(const std::string& a_text) {
    ASSERT_EQ((ssize_t)a_text.size(), write(m_fd, a_text.data(), a_text.size()));
  }

  // The monitor's output once it holds the last event of the text: exactly
  // its header and the text, every block whole and in order.
  void ExpectAll(size_t a_index, const std::string& a_text) {
    const std::string& output = m_outputs[a_index];
    std::string last = a_text.substr(a_text.rfind("UDEV  ["));
    EXPECT_TRUE(m_monitors[a_index]->WaitForOutput(output, last, 30000))
        << "monitor " << a_index << " did not get every event: " << testsupport::ReadFileText(output);
    std::string text = testsupport::ReadFileText(output);
    EXPECT_EQ("monitor will print the received events for:\n" + std::string(kHeader) + a_text, text)
        << "monitor " << a_index;
  }

  testsupport::TempDir m_dir;
  std::string m_fifo;
  int m_fd = -1;
  std::unique_ptr<testsupport::ScopedEnv> m_env;
  std::vector<std::unique_ptr<testsupport::ChildProcess>> m_monitors;
  std::vector<std::string> m_outputs;
};

TEST_F(UdevadmStandIn, EachOfTwoMonitorsGetsEveryEvent) {
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  const std::string events = Events(1, 41);
  ASSERT_NO_FATAL_FAILURE(Send(events));
  ExpectAll(0, events);
  ExpectAll(1, events);
}

// The monitor that hands the events out may end (the service stops its
// reader): the others still get every later event, and a monitor started
// later gets the events sent after its start.
TEST_F(UdevadmStandIn, MonitorsThatEndOrStartLaterLeaveTheOthersEveryEvent) {
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  const std::string first = Events(1, 11);
  ASSERT_NO_FATAL_FAILURE(Send(first));
  for (size_t i = 0; i < 3; ++i) ExpectAll(i, first);
  m_monitors[0]->Stop();
  ASSERT_NO_FATAL_FAILURE(StartMonitor());
  const std::string second = Events(11, 31);
  ASSERT_NO_FATAL_FAILURE(Send(second));
  ExpectAll(1, first + second);
  ExpectAll(2, first + second);
  ExpectAll(3, second);
}

}  // namespace
