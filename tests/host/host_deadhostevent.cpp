// The named event a host waits on, as hosts see it through the exported
// entry points alone: a host killed with SIGKILL while its driver is open
// leaves its event's shared file in the common folder, and the next host
// that opens takes it away, while the file of a host that still runs stays
// (and was not taken by the open of the host after it either).  Each host
// is a process of its own on one installation (the platform services start
// once per process); the test waits for each host's answer on a pipe and
// for the killed one's end, never for a time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/host/driver_host.h"
#include "tests/support/support.h"

namespace {

const char kModel[] = "simsimplex";

// The event files of the installation, by name.
std::vector<std::string> EventFiles(const std::string& a_root) {
  std::string found;
  testsupport::RunProgram({"find", a_root, "-name", "event_DriverEvent_*", "-printf", "%f\n"}, &found);
  std::vector<std::string> names;
  std::istringstream lines(found);
  for (std::string line; std::getline(lines, line);)
    if (!line.empty()) names.push_back(line);
  std::sort(names.begin(), names.end());
  return names;
}

// A host in a process of its own: it opens the driver, says so on its pipe
// ('o', or 'x' when the open failed), and then, told 'c', closes it and
// ends; a host that is killed says nothing more.
class HostProcess {
 public:
  HostProcess(const std::string& a_root) {
    if (pipe2(m_toHost, O_CLOEXEC) != 0 || pipe2(m_fromHost, O_CLOEXEC) != 0) return;
    fflush(stdout);
    fflush(stderr);
    m_pid = fork();
    if (m_pid != 0) return;
    hostroad::Host host(a_root, kModel, Options());
    host.Load();
    std::string reply;
    if (!::testing::Test::HasFailure()) reply = host.Driver(host.OpenTask());
    const char opened = testsupport::Status(reply) == "success" ? 'o' : 'x';
    Tell(opened);
    char told = 0;
    while (read(m_toHost[0], &told, 1) < 0 && errno == EINTR) {
    }
    if (opened == 'o') host.Driver("<interfaceclose/>");
    _exit(0);
  }
  ~HostProcess() {
    if (m_pid > 0) {
      kill(m_pid, SIGKILL);
      waitpid(m_pid, nullptr, 0);
    }
    for (int fd : {m_toHost[0], m_toHost[1], m_fromHost[0], m_fromHost[1]})
      if (fd >= 0) close(fd);
  }
  // The host's word within a minute; 0 when none came.
  char Heard() {
    struct pollfd p = {m_fromHost[0], POLLIN, 0};
    char c = 0;
    if (poll(&p, 1, 60000) == 1 && read(m_fromHost[0], &c, 1) != 1) c = 0;
    return c;
  }
  // Killed as a host may die at any instant, and reaped.
  bool Kill() {
    if (m_pid <= 0 || kill(m_pid, SIGKILL) != 0) return false;
    int status = 0;
    bool killed = waitpid(m_pid, &status, 0) == m_pid && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    m_pid = -1;
    return killed;
  }
  // Closes and ends.
  bool Close() {
    if (m_pid <= 0 || write(m_toHost[1], "c", 1) != 1) return false;
    int status = 0;
    bool ended = waitpid(m_pid, &status, 0) == m_pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    m_pid = -1;
    return ended;
  }

 private:
  static hostroad::HostOptions Options() {
    hostroad::HostOptions options;
    options.blComponent = false;
    return options;
  }
  void Tell(char a_c) { (void)!write(m_fromHost[1], &a_c, 1); }

  pid_t m_pid = -1;
  int m_toHost[2] = {-1, -1};
  int m_fromHost[2] = {-1, -1};
};

// The names a list has that another does not.
std::vector<std::string> Added(const std::vector<std::string>& a_after, const std::vector<std::string>& a_before) {
  std::vector<std::string> added;
  std::set_difference(a_after.begin(), a_after.end(), a_before.begin(), a_before.end(), std::back_inserter(added));
  return added;
}

TEST(DeadHostEvent, TheNextOpenTakesAKilledHostsEventFileAndLeavesALiveHostsOne) {
  testsupport::TempDir dir;
  hostroad::Host installer(dir.path(), kModel);
  ASSERT_NO_FATAL_FAILURE(installer.Install());
  ASSERT_EQ(std::vector<std::string>{}, EventFiles(dir.path()));

  HostProcess dead(dir.path());
  ASSERT_EQ('o', dead.Heard()) << "the host to be killed did not open";
  const std::vector<std::string> deadFiles = EventFiles(dir.path());
  ASSERT_EQ(1u, deadFiles.size());

  // A second host opens beside the first, which still runs: its open
  // leaves the first one's file alone.
  HostProcess live(dir.path());
  ASSERT_EQ('o', live.Heard()) << "the live host did not open";
  const std::vector<std::string> liveFiles = Added(EventFiles(dir.path()), deadFiles);
  ASSERT_EQ(1u, liveFiles.size()) << "two hosts share an event name";
  EXPECT_EQ(2u, EventFiles(dir.path()).size()) << "the open of a second host took the first one's file";

  ASSERT_TRUE(dead.Kill());
  EXPECT_EQ(2u, EventFiles(dir.path()).size()) << "a killed host leaves its file; nobody has started since";

  HostProcess fresh(dir.path());
  ASSERT_EQ('o', fresh.Heard()) << "the fresh host did not open";
  const std::vector<std::string> now = EventFiles(dir.path());
  EXPECT_EQ(now.end(), std::find(now.begin(), now.end(), deadFiles[0])) << "the killed host's file stayed";
  EXPECT_NE(now.end(), std::find(now.begin(), now.end(), liveFiles[0])) << "the live host's file was taken";
  EXPECT_EQ(2u, now.size()) << "the live host's and the fresh host's files";

  // Both still work: each closes, and takes its own file with it.
  EXPECT_TRUE(fresh.Close());
  EXPECT_TRUE(live.Close());
  EXPECT_EQ(std::vector<std::string>{}, EventFiles(dir.path()));
}

}  // namespace
