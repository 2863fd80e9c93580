// Shared by the file-object tests: the process-wide objects the file layer
// uses, rooted in a private folder, and a second process that holds a file.
#ifndef TEST_COSFILE_SUPPORT_H
#define TEST_COSFILE_SUPPORT_H

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>

#include "os/os_coscfg.h"
#include "os/os_cosfile.h"
#include "os/os_coslog.h"
#include "os/os_cosmem.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace cosfiletest {

// A private folder, tracked memory, a debug log at level 1 and a
// configuration store, as the services start would leave them.
class FileTest : public testsupport::PlatformTest {
 protected:
  FileTest() : PlatformTest({"cosfiletest", "test.log", 1, nullptr, true, true}) {}
  // Values of the identity section stay alive as long as the test.
  void SetIdentity(unsigned int a_u32Tag, const std::string& a_value) {
    m_values.push_back(std::make_shared<std::string>(a_value));
    g_poscfg->Set(OS_CFG_SECTION_IDENTITY, a_u32Tag, m_values.back()->c_str());
  }
  std::string Path(const std::string& a_name) const { return m_dir / a_name; }

  std::vector<std::shared_ptr<std::string>> m_values;
};

// Another process that runs a_setup (for example opening and locking a
// file), reports its status, and keeps what it holds until destroyed.
class OtherProcess {
 public:
  explicit OtherProcess(const std::function<int()>& a_setup) {
    int ready[2], release[2];
    if (pipe(ready) != 0 || pipe(release) != 0) return;
    m_pid = fork();
    if (m_pid == 0) {
      close(ready[0]);
      close(release[1]);
      unsigned char status = (unsigned char)a_setup();
      if (write(ready[1], &status, 1) != 1) _exit(2);
      char c;
      while (read(release[0], &c, 1) < 0) {
      }
      _exit(0);
    }
    close(ready[1]);
    close(release[0]);
    m_release = release[1];
    unsigned char status = 255;
    if (read(ready[0], &status, 1) == 1) m_status = status;
    close(ready[0]);
  }
  ~OtherProcess() {
    if (m_pid <= 0) return;
    close(m_release);
    int status = 0;
    waitpid(m_pid, &status, 0);
  }
  // What a_setup returned in the other process, -1 when it did not run.
  int Status() const { return m_status; }

 private:
  pid_t m_pid = -1;
  int m_release = -1;
  int m_status = -1;
};

}  // namespace cosfiletest

#endif
