// Tests about processes found by name among all of the machine's processes
// (an installer, a set-up wizard) run in a process namespace of their own,
// where no process of another test is seen; the names they give their
// stand-in processes exist only in that namespace's own mount table, so no
// other test (of this run or another) sees them either.
#ifndef TEST_PROCESS_NAMESPACE_H
#define TEST_PROCESS_NAMESPACE_H

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/support.h"

extern char** environ;

namespace testsupport {

// Outside the namespace: runs this test again inside a new one and
// reports its verdict; true only inside, where the test goes on.
#define RUN_IN_OWN_PROCESS_NAMESPACE()                                                                       \
  do {                                                                                                       \
    if (!getenv("DRV_TEST_IN_PID_NAMESPACE")) {                                                              \
      char self[4096] = "";                                                                                  \
      ASSERT_GT(readlink("/proc/self/exe", self, sizeof self - 1), 0);                                       \
      std::string output;                                                                                    \
      if (testsupport::RunProgram({"unshare", "--pid", "--fork", "--mount-proc", "true"}, &output) != 0)     \
        GTEST_SKIP() << "no process namespace can be made here (needs root and unshare)";                    \
      const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();             \
      std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();    \
      EXPECT_EQ(0, testsupport::RunProgram({"unshare", "--pid", "--fork", "--mount-proc", "--propagation",   \
                                            "private", self, filter},                                        \
                                           &output, {"DRV_TEST_IN_PID_NAMESPACE=1"}))                        \
          << output;                                                                                         \
      return;                                                                                                \
    }                                                                                                        \
  } while (0)

// A process whose command line names a program (a shell waiting on its
// standard input); it ends when the object goes.  Such a name is an
// installer's own, not one the test can choose, so it is laid over the
// shell's command line in the mount table of the test's own namespace
// only: the object is for a test in a process namespace of its own, and no
// process outside it sees the name.
class NamedProcess {
 public:
  explicit NamedProcess(const std::string& a_name) {
    if (!getenv("DRV_TEST_IN_PID_NAMESPACE")) {
      ADD_FAILURE() << "a named process is for a test in its own process namespace only";
      return;
    }
    int pipefd[2];
    if (pipe2(pipefd, O_CLOEXEC) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipefd[0], 0);
    const char* argv[] = {"sh", "-c", "read line", nullptr};
    if (posix_spawnp(&m_pid, "sh", &actions, nullptr, const_cast<char**>(argv), environ) != 0) m_pid = 0;
    posix_spawn_file_actions_destroy(&actions);
    close(pipefd[0]);
    m_fd = pipefd[1];
    if (m_pid > 0 && WaitForCommandLine("read line")) LayName(a_name);
    EXPECT_FALSE(m_cmdline.empty()) << "the process was not named " << a_name;
  }
  ~NamedProcess() {
    if (!m_cmdline.empty()) umount2(m_cmdline.c_str(), MNT_DETACH);
    if (m_fd >= 0) close(m_fd);
    if (m_pid > 0) waitpid(m_pid, nullptr, 0);
  }
  NamedProcess(const NamedProcess&) = delete;
  NamedProcess& operator=(const NamedProcess&) = delete;
  pid_t Pid() const { return m_pid; }

 private:
  // The spawn returns before the child runs the shell: until then its
  // command line is still the test's own, and a name laid over it would
  // be laid over that of a process about to become another.
  bool WaitForCommandLine(const std::string& a_text) const {
    const std::string path = "/proc/" + std::to_string(m_pid) + "/cmdline";
    for (int waited = 0; waited < 30000; waited += 5) {
      if (testsupport::ReadFileText(path).find(a_text) != std::string::npos) return true;
      usleep(5000);
    }
    return false;
  }
  void LayName(const std::string& a_name) {
    std::string file = m_dir / "cmdline";
    testsupport::WriteFileText(file, a_name + std::string(1, '\0'));
    std::string cmdline = "/proc/" + std::to_string(m_pid) + "/cmdline";
    if (mount(file.c_str(), cmdline.c_str(), nullptr, MS_BIND, nullptr) == 0) m_cmdline = cmdline;
  }

  testsupport::TempDir m_dir;
  std::string m_cmdline;  // where the name is laid, once it is
  pid_t m_pid = 0;
  int m_fd = -1;
};

}  // namespace testsupport

#endif
