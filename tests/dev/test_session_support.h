// A device layer opened through the facade on a simulated model whose
// session the tests begin through the facade itself, with the driver's own
// configuration tables and a private data root.
#ifndef TEST_SESSION_SUPPORT_H
#define TEST_SESSION_SUPPORT_H

#include <string>
#include <vector>

#include "tests/dev/test_scan_support.h"

namespace devtest {

class SessionTest : public ScanTest {
 protected:
  SessionTest() : ScanTest(true) {}

  void SetUp() override {
    ScanTest::SetUp();
    Cfg(OS_CFGTAG_HOMEDIRECTORY, m_dir / "home");
  }

  // The interface opened and the session begun through the facade.
  void OpenSession(const std::string& a_model, bool a_blZibro) {
    OpenInterface(a_model, a_blZibro, false);
    if (HasFatalFailure()) return;
    ASSERT_EQ(DEV_STS_SUCCESS, m_dev->SessionBegin(MessageProc));
  }

  // The commands the feeder's library received from the first of the
  // command given on, in order.
  std::vector<std::string> CommandsFrom(const std::string& a_command) const {
    std::vector<std::string> commands;
    for (const std::string& task : m_feeder->Tasks()) {
      const std::string command = CommandOf(task);
      if (command == a_command || !commands.empty()) commands.push_back(command);
    }
    return commands;
  }

  static std::string CommandOf(const std::string& a_task) {
    const size_t open = a_task.find('<', a_task.find('>') + 1);
    if (open == std::string::npos) return "";
    return a_task.substr(open + 1, a_task.find_first_of(" >/", open + 1) - open - 1);
  }
};

}  // namespace devtest

#endif
