// The log collector: a collector and its clients, in one process and in
// two, on the fixed loopback port.  Each test runs in a network namespace
// of its own, so the fixed port never meets another test's.
#include <arpa/inet.h>
#include <fcntl.h>
#include <glob.h>
#include <gtest/gtest.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "os/os_coscfg.h"
#include "os/os_coslog.h"
#include "os/os_coslogcollector.h"
#include "os/os_services.h"
#include "tests/os/test_cosfile_support.h"
#include "tests/support/killed_writer.h"
#include "tests/support/platform_test.h"
#include "tests/support/private_loopback.h"
#include "tests/support/support.h"
#include "tests/support/thread_ends.h"

namespace {

using testsupport::FileExists;
using testsupport::PrivateLoopback;
using testsupport::ReadFileText;
using testsupport::WriteFileText;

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

// The collector's port on loopback, the one its protocol fixes.
sockaddr_in CollectorAddress() {
  sockaddr_in sa = {};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(41114);
  sa.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return sa;
}

std::string Header(const std::string& a_path) {
  return "<log><logfile><![CDATA[" + a_path + "]]></logfile></log>";
}

// Sends raw bytes to the collector as one write, then the peer's close.
void SendRaw(const std::string& a_bytes) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(fd, 0);
  const sockaddr_in sa = CollectorAddress();
  ASSERT_TRUE(WaitForIdleCollector()) << "the collector does not wait for a client";
  ASSERT_EQ(connect(fd, (const sockaddr*)&sa, sizeof sa), 0);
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

// A connection whose thread ended before it took its copy of the
// connection (it died at once): the collector goes on accepting, and the
// next sender's lines are written.
TEST_F(LogCollectorThreads, AConnectionWhoseThreadDiedAtOnceLeavesTheCollectorAccepting) {
  auto collector = StartCollector();
  {
    testsupport::ProcedureDies dies("Log");
    ASSERT_TRUE(WaitForIdleCollector()) << "the collector does not wait for a client";
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    const sockaddr_in sa = CollectorAddress();
    ASSERT_EQ(connect(fd, (const sockaddr*)&sa, sizeof sa), 0);
    const std::string lost = Header(m_logDir + "/lost.log") + "lost\n";
    EXPECT_EQ(send(fd, lost.data(), lost.size(), 0), (ssize_t)lost.size());
    close(fd);
    ASSERT_TRUE(WaitUntil([&] { return dies.Died() == 1; })) << "the connection's thread never started";
  }
  std::string path = m_logDir + "/after.log";
  ASSERT_TRUE(SendThroughClient(path, {"after\n"}));
  EXPECT_TRUE(FileHolds(path, "after\n"));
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
      m_logDir + "/link/new/through-link.log", // a folder to make through that link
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
  EXPECT_FALSE(FileExists(elsewhere + "/new")) << "a folder was made through the link";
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

// The paths a pattern names.
std::vector<std::string> Named(const std::string& a_pattern) {
  std::vector<std::string> paths;
  glob_t found = {};
  if (glob(a_pattern.c_str(), 0, nullptr, &found) == 0) paths.assign(found.gl_pathv, found.gl_pathv + found.gl_pathc);
  globfree(&found);
  return paths;
}

// A collector killed at any step of publishing its rendezvous file: the
// next collector's start takes the temporary the dead one left (a dead
// collector's file at the name is stale, as ever) and advertises itself.
TEST_F(LogCollectorThreads, ACollectorKilledWhilePublishingLeavesNothingTheNextStartKeeps) {
  auto publish = [&] {
    COsLogCollector collector(nullptr);
    if (!collector.Start() || !WaitUntil([&] { return FileExists(m_rendezvous); })) _exit(1);
  };
  const std::vector<std::string> steps = killedwriter::StepsOf(publish);
  ASSERT_EQ(3u, steps.size()) << "the publishing's steps, or it did not end";
  unlink(m_rendezvous.c_str());
  for (const auto& arrival : killedwriter::Arrivals(steps)) {
    SCOPED_TRACE(arrival.first + " #" + std::to_string(arrival.second));
    ASSERT_EQ(killedwriter::Outcome::kKilledAtStep, killedwriter::RunKilledAt(arrival.first, arrival.second, publish));
    auto collector = StartCollector();
    EXPECT_EQ(std::vector<std::string>{}, Named(m_rendezvous + ".*"))
        << "left by the dead collector once the next one has started";
    const std::string path = m_logDir + "/next.log";
    ASSERT_TRUE(SendThroughClient(path, {"served\n"}));
    EXPECT_TRUE(FileHolds(path, "served\n"));
    unlink(path.c_str());
    collector.reset();
    EXPECT_FALSE(FileExists(m_rendezvous));
    m_blCollectorStarted = false;
  }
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

// Anyone may put something at the rendezvous name in the shared folder: a
// FIFO there holds no client (it finds no collector) and no collector,
// which replaces it with its own file.  Should either wait on the FIFO
// after all, a writer opened on it releases it and the test fails.
TEST_F(LogCollectorThreads, AFifoAtTheRendezvousHoldsNobody) {
  ASSERT_EQ(0, mkfifo(m_rendezvous.c_str(), 0666));
  bool started = true;
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { started = SendThroughClient(m_logDir + "/x.log", {}); },
                                                m_rendezvous))
      << "a client waited on the FIFO at the rendezvous";
  EXPECT_FALSE(started);
  std::unique_ptr<COsLogCollector> collector;
  EXPECT_TRUE(testsupport::EndsWithoutAWriterOf([&] { collector = StartCollector(); }, m_rendezvous))
      << "the collector waited on the FIFO at the rendezvous";
  struct stat sb;
  ASSERT_EQ(0, lstat(m_rendezvous.c_str(), &sb));
  EXPECT_TRUE(S_ISREG(sb.st_mode)) << "the collector's own file took the FIFO's place";
  const std::string path = m_logDir + "/served.log";
  ASSERT_TRUE(SendThroughClient(path, {"served\n"}));
  EXPECT_TRUE(FileHolds(path, "served\n"));
}

// A sender's file that is a FIFO or a folder is refused with a line in the
// log, and is left as it was; the collector serves the next sender.
TEST_F(LogCollectorThreads, ASendersFileThatIsNoRegularFileIsRefused) {
  const std::string fifo = m_logDir + "/fifo.log", folder = m_logDir + "/folder.log";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_EQ(0, mkdir(folder.c_str(), 0755));
  auto collector = StartCollector();
  for (const std::string& path : {fifo, folder}) {
    ASSERT_TRUE(SendThroughClient(path, {"should not land\n"})) << path;
    EXPECT_TRUE(WaitUntil([&] { return Logged("log file refused...<" + path + ">"); })) << path;
  }
  struct stat sb;
  ASSERT_EQ(0, lstat(fifo.c_str(), &sb));
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  ASSERT_EQ(0, lstat(folder.c_str(), &sb));
  EXPECT_TRUE(S_ISDIR(sb.st_mode));
  const std::string good = m_logDir + "/after.log";
  ASSERT_TRUE(SendThroughClient(good, {"ok\n"}));
  EXPECT_TRUE(FileHolds(good, "ok\n"));
}

// A collector that cannot advertise itself or listen does not start: its
// owner hears so instead of a collector that nobody can reach.
TEST_F(LogCollectorThreads, AStartThatCannotListenFails) {
  {
    SetIdentity(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, m_dir / "missing");
    COsLogCollector collector(nullptr);
    EXPECT_FALSE(collector.Start()) << "started without a folder for its rendezvous file";
    EXPECT_TRUE(Logged("rendezvous file cannot be made"));
    SetIdentity(OS_CFGTAG_ROOTCOMMONDIRECTORYSHARED, m_shared);
  }
  int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  ASSERT_GE(taken, 0);
  const sockaddr_in sa = CollectorAddress();
  ASSERT_EQ(0, bind(taken, (const sockaddr*)&sa, sizeof sa));
  ASSERT_EQ(0, listen(taken, 1));
  {
    COsLogCollector collector(nullptr);
    EXPECT_FALSE(collector.Start()) << "started while another socket holds the port";
  }
  close(taken);
  EXPECT_FALSE(FileExists(m_rendezvous)) << "a collector that does not listen left its rendezvous file";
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

// ---------------------------------------------------------------------------
// Two processes of one installation, each with its own services
// description: the collector started by a host through the library's
// LogCollector entry (the stand-in host, which knows only the exported
// symbols), and a process of the driver entity that sends lines for its own
// log file through the library's client.

// A program started beside the test with variables added to its
// environment, its output going to a file.
class Program {
 public:
  ~Program() { Wait(0); }
  bool Start(const std::vector<std::string>& a_args, const std::vector<std::string>& a_env,
             const std::string& a_output) {
    std::vector<std::string> envStore;
    for (char** e = environ; *e; ++e) envStore.emplace_back(*e);
    envStore.insert(envStore.end(), a_env.begin(), a_env.end());
    std::vector<char*> argv, envp;
    for (const auto& a : a_args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (auto& e : envStore) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, a_output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    const int rc = posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) m_pid = -1;
    return rc == 0;
  }
  // The exit status once the program has ended, within the time given; -1
  // when it has not, and then it is killed.
  int Wait(int a_iTimeoutMs) {
    if (m_pid <= 0) return -1;
    int status = 0;
    for (int waited = 0;; waited += 10) {
      if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
        m_pid = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      if (waited >= a_iTimeoutMs) break;
      usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, &status, 0);
    m_pid = -1;
    return -1;
  }

 private:
  pid_t m_pid = -1;
};

std::string Envelope(int a_iId, const std::string& a_body) {
  char head[96];
  snprintf(head, sizeof head, "<task bytes='00000000000000000000' id='%020d' reply='00000000000000000000'>", a_iId);
  return head + a_body + "</task>";
}

std::string SelfPath() {
  char self[512] = "";
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n > 0) self[n] = 0;
  return self;
}

class LogCollectorInstallation : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PrivateLoopback()) GTEST_SKIP() << "needs a private network namespace (root) for the fixed port 41114";
    m_root = m_dir.path();
    const std::string model = m_root + "/opt/velmora/m1";
    ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", model, m_root + "/tmp"}, nullptr));
    m_library = model + "/libdrv.so";
    ASSERT_EQ(0, symlink(DRV_LIBRARY_PATH, m_library.c_str()));
    WriteFileText(m_root + "/override.ini", "[main]\nroot=" + m_root + "\nwriteable=" + m_root + "\n");
    m_env = {"VSQ_OVERRIDEINI=" + m_root + "/override.ini", "VSQ_SHGETFOLDERPATH=" + m_root,
             "TMPDIR=" + m_root + "/tmp"};
    // The installation's shared root and its common folder, as an earlier
    // process of the installation leaves them.
    m_common = m_root + "/var/velmora/common";
    ASSERT_EQ(0, testsupport::RunProgram({"mkdir", "-p", m_common}, nullptr));
    chmod((m_root + "/var/velmora").c_str(), 01777);
    chmod(m_common.c_str(), 01777);
    m_rendezvous = m_common + "/logcollector.txt";
  }

  // The client process: this program again, running the client's role
  // below; its exit status, -1 when it did not end in time.
  int RunClient(const std::string& a_name, const std::vector<std::string>& a_env) {
    Program client;
    const std::string output = m_root + "/" + a_name + ".out";
    std::vector<std::string> env = m_env;
    env.insert(env.end(), {"DRV_LOGCOLLECTOR_ROLE=client", "DRV_LOGCOLLECTOR_OUT=" + m_root + "/" + a_name + ".path"});
    env.insert(env.end(), a_env.begin(), a_env.end());
    if (!client.Start({SelfPath(), "--gtest_filter=LogCollectorInstallationRole.Client"}, env, output)) return -1;
    const int status = client.Wait(120000);
    if (status != 0) ADD_FAILURE() << a_name << " ended with " << status << ":\n" << ReadFileText(output);
    return status;
  }

  // Every log the installation's processes wrote.
  std::string Logs() {
    std::string files, text;
    testsupport::RunProgram({"find", m_root + "/var", "-name", "*.log", "-type", "f"}, &files);
    for (size_t at = 0, end; (end = files.find('\n', at)) != std::string::npos; at = end + 1)
      text += ReadFileText(files.substr(at, end - at));
    return text;
  }

  testsupport::TempDir m_dir;
  std::string m_root, m_library, m_common, m_rendezvous;
  std::vector<std::string> m_env;
};

TEST_F(LogCollectorInstallation, AClientInAnotherProcessGetsItsLinesWritten) {
  // A FIFO planted at the rendezvous holds no process's services start.
  ASSERT_EQ(0, mkfifo(m_rendezvous.c_str(), 0666));
  ASSERT_EQ(0, RunClient("before", {"DRV_LOGCOLLECTOR_EXPECT=none"}))
      << "a client's services start was held by the FIFO at the rendezvous";

  // The collector, started by its host through the LogCollector entry with
  // a services description of its own; it stays until told to end.
  WriteFileText(m_root + "/osxml.xml",
                "<arguments><uniquename>logcollector</uniquename><entity>utility</entity><loglevel>1</loglevel>"
                "</arguments>");
  WriteFileText(m_root + "/begin.xml", Envelope(1, "<interfaceopen/>") + "\n----\n" + Envelope(2, "<logbegin/>") + "\n");
  WriteFileText(m_root + "/end.xml", Envelope(3, "<logend/>") + "\n----\n" + Envelope(4, "<interfaceclose/>") + "\n");
  const std::string hostOutput = m_root + "/collector.out", done = m_root + "/done";
  Program collector;
  ASSERT_TRUE(collector.Start({DRV_HOST_PATH, m_library, "osxml", m_root + "/osxml.xml", "tasks", "LogCollector",
                               m_root + "/begin.xml", "waitfile", done, "tasks", "LogCollector", m_root + "/end.xml"},
                              m_env, hostOutput));
  ASSERT_TRUE(WaitUntil([&] { return testsupport::CountOf(ReadFileText(hostOutput), "LogCollector reply:") >= 2; }))
      << ReadFileText(hostOutput);
  const std::string begun = ReadFileText(hostOutput);
  ASSERT_EQ(2u, testsupport::CountOf(begun, "<status>success</status>")) << "<logbegin/> did not succeed:\n" << begun;
  struct stat sb;
  ASSERT_EQ(0, lstat(m_rendezvous.c_str(), &sb));
  EXPECT_TRUE(S_ISREG(sb.st_mode)) << "the collector's rendezvous file took the FIFO's place";

  // The driver process sends lines for its own log file, in its own run
  // folder of the installation.
  ASSERT_TRUE(WaitForIdleCollector());
  ASSERT_EQ(0, RunClient("driver", {}));
  const std::string own = ReadFileText(m_root + "/driver.path");
  ASSERT_EQ(0u, own.find(m_root + "/var/velmora/")) << own;
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(own).find("a line from another process") != std::string::npos; }))
      << own << " holds:\n" << ReadFileText(own);

  // A FIFO named as a client's file holds nobody: it is refused, and the
  // collector serves the next client.
  const std::string fifo = m_root + "/var/velmora/fifo.log";
  ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
  ASSERT_TRUE(WaitForIdleCollector());
  ASSERT_EQ(0, RunClient("fifo", {"DRV_LOGCOLLECTOR_FILE=" + fifo}));
  EXPECT_TRUE(WaitUntil([&] { return Logs().find("log file refused...<" + fifo + ">") != std::string::npos; }));
  ASSERT_EQ(0, lstat(fifo.c_str(), &sb));
  EXPECT_TRUE(S_ISFIFO(sb.st_mode));
  const std::string later = m_root + "/var/velmora/later/later.log";
  ASSERT_TRUE(WaitForIdleCollector());
  ASSERT_EQ(0, RunClient("later", {"DRV_LOGCOLLECTOR_FILE=" + later}));
  EXPECT_TRUE(WaitUntil([&] { return ReadFileText(later).find("a line from another process") != std::string::npos; }));

  WriteFileText(done, "");
  EXPECT_EQ(0, collector.Wait(120000)) << ReadFileText(hostOutput);
  EXPECT_EQ(4u, testsupport::CountOf(ReadFileText(hostOutput), "<status>success</status>")) << ReadFileText(hostOutput);
}

// The client's role, run by the test above in a process of its own: the
// services start from this process's own description (a driver), then the
// library's client sends a line for the log file this process writes, or
// for the file the test names.
TEST(LogCollectorInstallationRole, Client) {
  const char* role = getenv("DRV_LOGCOLLECTOR_ROLE");
  if (!role || strcmp(role, "client") != 0) GTEST_SKIP() << "the client process of LogCollectorInstallation, run by it";
  const char* const description =
      "<arguments><uniquename>drvclient</uniquename><entity>driver</entity><loglevel>1</loglevel></arguments>";
  const char* saved = g_szOsXml;
  g_szOsXml = description;
  OsServicesStart(nullptr);
  g_szOsXml = saved;
  ASSERT_NE(nullptr, g_poslog);
  char own[512] = "";
  g_poslog->GetFilename(own, sizeof own);
  const char* named = getenv("DRV_LOGCOLLECTOR_FILE");
  const std::string file = named ? named : own;
  const char* expect = getenv("DRV_LOGCOLLECTOR_EXPECT");
  const bool collecting = !expect || strcmp(expect, "none") != 0;
  {
    COsLogCollector client(file.c_str());
    EXPECT_EQ(collecting, client.Start()) << (collecting ? "no collector found" : "a collector found");
    const char text[] = "a line from another process\n";
    client.Send(file.c_str(), text, sizeof text - 1);
  }
  WriteFileText(getenv("DRV_LOGCOLLECTOR_OUT"), file);
  OsServicesStop();
}

}  // namespace
