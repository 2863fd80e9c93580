// The log collector: a collector and its clients, in one process and in
// two, on the fixed loopback port.  Each test runs in a network namespace
// of its own, so the fixed port never meets another test's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "os/os_coscfg.h"
#include "os/os_coslogcollector.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/support/platform_test.h"
#include "tests/support/support.h"

namespace {

using testsupport::FileExists;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

// A private network namespace with its loopback up; false when this
// process may not have one.
bool PrivateLoopback() {
  if (unshare(CLONE_NEWNET) != 0) return false;
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  struct ifreq ifr = {};
  strcpy(ifr.ifr_name, "lo");
  bool up = ioctl(fd, SIOCGIFFLAGS, &ifr) == 0;
  ifr.ifr_flags |= IFF_UP | IFF_RUNNING;
  up = up && ioctl(fd, SIOCSIFFLAGS, &ifr) == 0;
  close(fd);
  return up;
}

// Waits for a_done with a generous bound: a loaded machine may take
// seconds to run the collector's threads.
bool WaitUntil(const std::function<bool()>& a_done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    if (a_done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return a_done();
}

// Whether the collector waits for its next client: a socket of this
// network namespace listens on the collector's port and no connection to it
// is still open.  The collector listens only between two connections, and
// its clients try for a short while only; a client that connects while an
// earlier one still waits to be accepted loses its connection when the
// collector closes that listening socket.  So each new client waits for
// this.
bool CollectorIsIdle() {
  FILE* f = fopen("/proc/self/net/tcp", "re");
  if (!f) return false;
  char line[512];
  bool listens = false, busy = false;
  while (fgets(line, sizeof line, f)) {
    char local[64] = "", remote[64] = "", state[8] = "";
    if (sscanf(line, " %*[^:]: %63s %63s %7s", local, remote, state) != 3) continue;
    if (!strstr(local, ":A09A") && !strstr(remote, ":A09A")) continue;
    if (!strcmp(state, "0A")) listens = true;
    // Closed sockets that only wait out their time are no connection.
    else if (strcmp(state, "06") && strcmp(state, "07")) busy = true;
  }
  fclose(f);
  return listens && !busy;
}

bool WaitForIdleCollector() { return WaitUntil(CollectorIsIdle); }

std::string Header(const std::string& a_path) {
  return "<log><logfile><![CDATA[" + a_path + "]]></logfile></log>";
}

// Sends raw bytes to the collector as one write, then the peer's close.
void SendRaw(const std::string& a_bytes) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(41114);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_TRUE(WaitForIdleCollector()) << "the collector does not wait for a client";
  ASSERT_EQ(connect(fd, (sockaddr*)&sa, sizeof sa), 0);
  ASSERT_EQ(send(fd, a_bytes.data(), a_bytes.size(), 0), (ssize_t)a_bytes.size());
  shutdown(fd, SHUT_WR);
  char sink[64];
  while (recv(fd, sink, sizeof sink, 0) > 0) {
  }
  close(fd);
}

class LogCollectorThreads : public cosfiletest::FileTest {
 protected:
  void SetUp() override {
    if (!PrivateLoopback()) GTEST_SKIP() << "needs a private network namespace (root) for the fixed port 41114";
    FileTest::SetUp();
    MakeLogDirectory();
    // The log root below which senders name their files.
    SetIdentity(OS_CFGTAG_ROOTPATH, m_logDir);
    m_shared = m_dir / "shared";
    mkdir(m_shared.c_str(), 0755);
    SetIdentity(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, m_shared);
    m_rendezvous = m_shared + "/logcollector.txt";
  }

  // A collector that has published its rendezvous file.
  std::unique_ptr<COsLogCollector> StartCollector() {
    auto collector = std::make_unique<COsLogCollector>(nullptr);
    EXPECT_TRUE(collector->Start());
    EXPECT_TRUE(WaitUntil([&] { return FileExists(m_rendezvous); }));
    m_blCollectorStarted = true;
    return collector;
  }

  // Sends the texts through a client of this process; true when it started.
  // With a live collector the client starts only once it waits for one.
  bool SendThroughClient(const std::string& a_path, const std::vector<std::string>& a_texts) {
    if (m_blCollectorStarted) {
      EXPECT_TRUE(WaitForIdleCollector()) << "the collector does not wait for a client";
    }
    COsLogCollector client(a_path.c_str());
    if (!client.Start()) return false;
    for (const auto& text : a_texts) client.Send(a_path.c_str(), text.c_str(), text.size());
    return true;
  }

  bool FileHolds(const std::string& a_path, const std::string& a_text) {
    return WaitUntil([&] { return FileExists(a_path) && ReadFileText(a_path) == a_text; });
  }

  std::string m_shared;
  std::string m_rendezvous;
  bool m_blCollectorStarted = false;
};

TEST_F(LogCollectorThreads, ClientOfTheSameProcessFindsTheLiveCollector) {
  auto collector = StartCollector();
  std::string path = m_logDir + "/same.log";
  ASSERT_TRUE(SendThroughClient(path, {"first line\n", "second line\n"}));
  EXPECT_TRUE(FileHolds(path, "first line\nsecond line\n"));
  // The client did not take the live file for a stale one.
  EXPECT_TRUE(FileExists(m_rendezvous));
  EXPECT_NE(ReadFileText(m_rendezvous).find("<ip>127.0.0.1</ip><port>41114</port>"), std::string::npos);
  collector.reset();
  EXPECT_FALSE(FileExists(m_rendezvous));
}

TEST_F(LogCollectorThreads, FoldersAreMadeAndFilesAppendedTo) {
  auto collector = StartCollector();
  std::string path = m_logDir + "/app/deep/app.log";
  ASSERT_TRUE(SendThroughClient(path, {"one\n"}));
  ASSERT_TRUE(FileHolds(path, "one\n"));
  ASSERT_TRUE(SendThroughClient(path, {"two\n"}));
  EXPECT_TRUE(FileHolds(path, "one\ntwo\n"));
}

TEST_F(LogCollectorThreads, PathsOutsideTheLogFolderAreRefused) {
  std::string elsewhere = m_dir / "elsewhere";
  mkdir(elsewhere.c_str(), 0755);
  ASSERT_EQ(symlink(elsewhere.c_str(), (m_logDir + "/link").c_str()), 0);
  ASSERT_EQ(symlink((elsewhere + "/target.log").c_str(), (m_logDir + "/file-link.log").c_str()), 0);
  auto collector = StartCollector();
  const std::string refused[] = {
      m_dir / "outside.log",                   // beside the log folder
      m_logDir + "/../escape.log",             // climbs out
      m_logDir + "/./sub/../../escape2.log",   // climbs out through dots
      "relative.log",                          // not a path under the folder
      m_logDir + "/link/through-link.log",     // a folder link that leads out
      m_logDir + "/file-link.log",             // a file link that leads out
      m_logDir + "x/sibling.log",              // a sibling that shares the prefix
  };
  for (const auto& path : refused) ASSERT_TRUE(SendThroughClient(path, {"should not land\n"})) << path;
  // A later good client shows that the collector went on.
  std::string good = m_logDir + "/good.log";
  ASSERT_TRUE(SendThroughClient(good, {"ok\n"}));
  ASSERT_TRUE(FileHolds(good, "ok\n"));
  EXPECT_FALSE(FileExists(m_dir / "outside.log"));
  EXPECT_FALSE(FileExists(m_dir / "escape.log"));
  EXPECT_FALSE(FileExists(m_dir / "escape2.log"));
  EXPECT_FALSE(FileExists(elsewhere + "/through-link.log"));
  EXPECT_FALSE(FileExists(elsewhere + "/target.log"));
  EXPECT_FALSE(FileExists(m_logDir + "x"));
}

TEST_F(LogCollectorThreads, FirstReadCarriesDataAndTheEndMark) {
  auto collector = StartCollector();
  std::string path = m_logDir + "/raw.log";
  // Header, data and end mark in one read: the zero byte is not data.
  SendRaw(Header(path) + "hello" + std::string(1, '\0'));
  ASSERT_TRUE(FileHolds(path, "hello"));
  // A first read without the header's end contributes nothing.
  std::string partial = m_logDir + "/partial.log";
  SendRaw("<log><logfile><![CDATA[" + partial + "]]></logfile>no end");
  // A header without a file name writes nothing anywhere.
  SendRaw("<log></log>data" + std::string(1, '\0'));
  SendRaw(Header(path) + " world" + std::string(1, '\0'));
  ASSERT_TRUE(FileHolds(path, "hello world"));
  EXPECT_EQ(FileExists(partial) ? ReadFileText(partial) : std::string(), "");
}

TEST_F(LogCollectorThreads, SecondCollectorLeavesTheLiveRendezvous) {
  auto first = StartCollector();
  std::string before = ReadFileText(m_rendezvous);
  struct stat original;
  ASSERT_EQ(stat(m_rendezvous.c_str(), &original), 0);
  {
    // A collector that cannot advertise itself does not start.
    COsLogCollector second(nullptr);
    EXPECT_FALSE(second.Start());
    EXPECT_TRUE(Logged("another log collector is running"));
  }
  struct stat now;
  ASSERT_EQ(stat(m_rendezvous.c_str(), &now), 0);
  EXPECT_EQ(now.st_ino, original.st_ino);
  std::string path = m_logDir + "/after.log";
  ASSERT_TRUE(SendThroughClient(path, {"still served\n"}));
  EXPECT_TRUE(FileHolds(path, "still served\n"));
}

TEST_F(LogCollectorThreads, ClientWithoutALiveCollectorFails) {
  // No rendezvous file at all.
  EXPECT_FALSE(SendThroughClient(m_logDir + "/x.log", {}));
  // A stale file (nobody holds its lock) is removed.
  WriteFileText(m_rendezvous, " <log><ip>127.0.0.1</ip><port>41114</port><log>");
  EXPECT_FALSE(SendThroughClient(m_logDir + "/x.log", {}));
  EXPECT_FALSE(FileExists(m_rendezvous));
}

TEST_F(LogCollectorThreads, LogJoinsTheCollectorOnSetup) {
  auto collector = StartCollector();
  std::string path = m_logDir + "/joined.log";
  ASSERT_TRUE(WaitForIdleCollector());
  {
    COsLog log("joined", nullptr, 0, nullptr);
    log.Setup(path.c_str(), 0, nullptr, nullptr);
  }
  // The log's client carries only the end mark: the collector sees a
  // connection that names no file and writes nothing.
  std::string other = m_logDir + "/other.log";
  ASSERT_TRUE(SendThroughClient(other, {"x"}));
  EXPECT_TRUE(FileHolds(other, "x"));
  EXPECT_FALSE(FileExists(path));
}

// The collector and a client in two processes: the client is this test
// program started again, running only the client case below.
class LogCollectorProcesses : public LogCollectorThreads {
 protected:
  int RunClientProcess(const std::string& a_path, const std::string& a_text) {
    char self[512] = "";
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return -1;
    self[n] = 0;
    if (!WaitForIdleCollector()) return -1;
    std::string output;
    return testsupport::RunProgram({self, "--gtest_filter=LogCollectorClientProcess.SendsItsLines"}, &output,
                                   {"DRV_LOGCOLLECTOR_SHARED=" + m_shared, "DRV_LOGCOLLECTOR_FILE=" + a_path,
                                    "DRV_LOGCOLLECTOR_TEXT=" + a_text});
  }
};

TEST_F(LogCollectorProcesses, ClientInAnotherProcessAppendsItsLines) {
  auto collector = StartCollector();
  std::string path = m_logDir + "/child/other.log";
  ASSERT_EQ(RunClientProcess(path, "from the child\n"), 0);
  ASSERT_TRUE(FileHolds(path, "from the child\n"));
  ASSERT_EQ(RunClientProcess(path, "and more\n"), 0);
  EXPECT_TRUE(FileHolds(path, "from the child\nand more\n")) << ReadFileText(path);
  ASSERT_EQ(RunClientProcess(m_dir / "outside.log", "refused\n"), 0);
  std::string last = m_logDir + "/last.log";
  ASSERT_EQ(RunClientProcess(last, "served\n"), 0);
  EXPECT_TRUE(FileHolds(last, "served\n"));
  EXPECT_FALSE(FileExists(m_dir / "outside.log"));
}

class LogCollectorClientProcess : public cosfiletest::FileTest {};

TEST_F(LogCollectorClientProcess, SendsItsLines) {
  const char* shared = getenv("DRV_LOGCOLLECTOR_SHARED");
  const char* file = getenv("DRV_LOGCOLLECTOR_FILE");
  const char* text = getenv("DRV_LOGCOLLECTOR_TEXT");
  if (!shared || !file || !text) GTEST_SKIP() << "the client process of LogCollectorProcesses, run by it";
  SetIdentity(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, shared);
  COsLogCollector client(file);
  ASSERT_TRUE(client.Start());
  client.Send(file, text, strlen(text));
}

}  // namespace
