// The two local transports of the socket endpoint: shared-memory rings and
// message queues, their object names, exchanges in one process and with a
// child process, cancels and a peer that has gone.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <mqueue.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cossocket.h"
#include "os/os_cossync.h"
#include "tests/os/test_cossocket_support.h"
#include "tests/support/platform_test.h"

namespace {

using sockettest::CancelPendingRead;
using sockettest::Clock;
using sockettest::MsSince;

// Exercises the shared-memory and message-queue transports, mostly with both ends in one process.
// A server created with port "0" makes its own object names and hands them out through GetAddress
// as a pair of paths joined by a semicolon; the client passes that text to Connect. Shared memory
// then needs an Accept, while queues have no handshake. Several tests take these names apart to
// check permissions, watch an event or learn which process is being followed. Forked children play
// the remote peer, a foreign user or a process that has already ended.
std::string FilePart(const std::string& a_path) { return a_path.substr(a_path.rfind('/') + 1); }

class LocalSocketTest : public testsupport::PlatformTest {
 protected:
  LocalSocketTest() : PlatformTest({"localsock", "vsq.log", 1, nullptr, true, true}) {}
  // The base set-up runs first because the directories and the configuration used below belong to
  // it. The common directory is moved under the test's own folder to keep runs apart.
  void SetUp() override {
    PlatformTest::SetUp();
    MakeLogDirectory();
    m_common = m_dir / "common";
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_ROOTCOMMONDIRECTORY, m_common.c_str());
  }

  // A two-way server of the type, and the address texts it hands out.
  void Serve(COsSocket* a_pserver, EOSSOCKETTYPE a_eType, std::string* a_paddress, std::string* a_pport) {
    ASSERT_EQ(OS_STS_SUCCESS, a_pserver->Create(nullptr, "0", a_eType, "DRV2GUI"));
    EXPECT_EQ(OS_STS_SUCCESS, a_pserver->Listen(1)) << "nothing to do for a local transport";
    // The port buffer is large because for a local transport the port text holds two full paths
    // and a semicolon.
    char address[64], port[1100];
    ASSERT_EQ(OS_STS_SUCCESS, a_pserver->GetAddress(address, sizeof address, port, sizeof port));
    *a_paddress = address;
    *a_pport = port;
  }
  // The process number stays 0 when both ends live in this process; the child-process test passes
  // its parent's number instead.
  static EOSSTS Dial(COsSocket* a_pclient, const std::string& a_address, const std::string& a_port,
                     unsigned long long a_u64Pid = 0) {
    return a_pclient->Connect(a_address.c_str(), a_port.c_str(), "DRV2GUI", a_u64Pid, false, 250, true, false,
                              OS_SOCKETTLS_NONE);
  }
  // Reads until the wanted size is reached or a read fails, so a missing byte gives a short text
  // rather than an endless wait. The optional counts keep the size of each single read, which
  // reveals where the record or message boundaries fall.
  static std::string ReadAll(COsSocket* a_preader, unsigned long a_u32Size, std::vector<unsigned long>* a_pcounts,
                             size_t a_sizetWanted) {
    std::string text;
    std::vector<char> buf(a_u32Size);
    while (text.size() < a_sizetWanted) {
      unsigned long got = 0;
      if (a_preader->Read(buf.data(), a_u32Size, &got, 5000, 0, nullptr, nullptr, false) != OS_STS_SUCCESS) break;
      text.append(buf.data(), got);
      if (a_pcounts) a_pcounts->push_back(got);
    }
    return text;
  }

  std::string m_common;
};

TEST_F(LocalSocketTest, SharedMemoryNamesCarrySideTimeNameAndProcess) {
  COsSocket server;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_SHAREDMEMORY, &address, &port);
  EXPECT_EQ("@SHAREDMEMORY", address);
  size_t semicolon = port.find(';');
  ASSERT_NE(std::string::npos, semicolon);
  // The half before the semicolon is the object the server reads from, the other half the one it
  // writes to.
  std::string read = port.substr(0, semicolon), write = port.substr(semicolon + 1);
  EXPECT_EQ(m_logDir + "/socket/", read.substr(0, read.rfind('/') + 1));
  std::string suffix = "DRV2GUI_pid" + std::to_string(getpid()) + ".socket";
  for (const std::string* path : {&read, &write}) {
    std::string file = FilePart(*path);
    // One letter for the side, 17 digits of time, then the suffix. For process 1234 the suffix
    // "DRV2GUI_pid1234.socket" has 22 characters, so the file name has 40 and the suffix starts at
    // index 18.
    ASSERT_EQ(1 + 17 + suffix.size(), file.size()) << file;
    EXPECT_EQ(suffix, file.substr(18));
    EXPECT_EQ(std::string::npos, file.substr(1, 17).find_first_not_of("0123456789")) << file;
  }
  EXPECT_EQ('r', FilePart(read)[0]);
  EXPECT_EQ('w', FilePart(write)[0]);
  EXPECT_EQ(FilePart(read).substr(1, 17), FilePart(write).substr(1, 17)) << "one time for both";
  // Only the owner may read or write the backing file.
  EXPECT_EQ(0600u, testsupport::ModeOf(read) & 0777);
}

// Every endpoint of a log folder shares the one socket folder: the second
// finds it made and is served all the same.
TEST_F(LocalSocketTest, SharedMemoryEndpointsShareTheirFolder) {
  COsSocket first, second, client;
  ASSERT_EQ(OS_STS_SUCCESS, first.Create(nullptr, "0", OS_SOCKETTYPE_SHAREDMEMORY, "FIRST"));
  ASSERT_EQ(OS_STS_SUCCESS, second.Create(nullptr, "0", OS_SOCKETTYPE_SHAREDMEMORY, "SECOND"));
  char address[64], port[1100];
  ASSERT_EQ(OS_STS_SUCCESS, second.GetAddress(address, sizeof address, port, sizeof port));
  // The 8 added to the length covers "/socket/", so exactly the folder part of the first path is
  // compared.
  EXPECT_EQ(m_logDir + "/socket/", std::string(port).substr(0, m_logDir.size() + 8));
  // Exchanging data through the second endpoint shows that it works, not merely that its creation
  // returned success.
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, address, port));
  ASSERT_EQ(OS_STS_SUCCESS, second.Accept(60000, nullptr, nullptr));
  unsigned long sent = 0;
  ASSERT_EQ(OS_STS_SUCCESS, client.WriteString("through the second", &sent, true));
  EXPECT_EQ("through the second", ReadAll(&second, 64, nullptr, 18));
}

TEST_F(LocalSocketTest, SharedMemoryRecordIsReadInPartsAndOnlyTheLastFreesIt) {
  COsSocket server, client;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_SHAREDMEMORY, &address, &port);
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, address, port));
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(5000, nullptr, nullptr));

  // Watch the space event of the ring the server reads.
  std::string base = FilePart(port.substr(0, port.find(';')));
  // Cuts the path and the extension away, since the ring's events are named after the bare file
  // name. The result has the form "r", digits, "DRV2GUI_pid" and the process number.
  base = base.substr(0, base.rfind('.'));
  COsSync space;
  // Opening the event by name gives the test its own handle on the object that the endpoints use
  // to announce free space.
  ASSERT_EQ(OS_STS_SUCCESS, space.EventOpen((base + "EventOkToWrite").c_str()));

  std::string record(300, 0);
  // The alphabet repeats every 26 bytes, which does not divide 100, so the three parts start with
  // different letters: a, w and s. A part delivered twice or out of order would therefore show.
  for (size_t i = 0; i < record.size(); ++i) record[i] = (char)('a' + i % 26);
  unsigned long sent = 0;
  ASSERT_EQ(OS_STS_SUCCESS, client.Write(record.data(), record.size(), &sent, 1000, 0, true));
  EXPECT_EQ(300u, sent);
  std::string got;
  // Each 100-byte read takes the next third of the 300-byte record, so the endpoint has to
  // remember its position between calls.
  for (int part = 0; part < 3; ++part) {
    char buf[100];
    unsigned long n = 0;
    ASSERT_EQ(OS_STS_SUCCESS, server.Read(buf, sizeof buf, &n, 1000, 0, nullptr, nullptr, false));
    EXPECT_EQ(100u, n);
    got.append(buf, n);
    // A zero wait only polls the event. It must stay unset after the first two parts, since
    // freeing the space early would let a writer overwrite bytes not yet read.
    EXPECT_EQ(part == 2 ? OS_STS_SUCCESS : OS_STS_TIMEOUT, space.EventWait(0, nullptr, 0)) << part;
  }
  EXPECT_EQ(record, got);

  // And back the other way.
  ASSERT_EQ(OS_STS_SUCCESS, server.WriteString("pong", &sent, true));
  char buf[16];
  unsigned long n = 0;
  ASSERT_EQ(OS_STS_SUCCESS, client.ReadString(buf, sizeof buf, &n, 1000, 0));
  EXPECT_STREQ("pong", buf);
  EXPECT_EQ(12, client.ReadString(buf, sizeof buf, &n, 100, 0)) << "a local time-out reads as 12";
}

TEST_F(LocalSocketTest, SharedMemoryAcceptTimesOutWithoutAClient) {
  COsSocket server;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_SHAREDMEMORY, &address, &port);
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_TIMEOUT, server.Accept(200, nullptr, nullptr));
  // Allows 50 ms of timer slack below the requested 200.
  EXPECT_GE(MsSince(start), 150);
}

TEST_F(LocalSocketTest, SharedMemoryThreadCancelEndsAServerRead) {
  COsSocket server, client;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_SHAREDMEMORY, &address, &port);
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, address, port));
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(5000, nullptr, nullptr));
  long long took = 0;
  // Shared memory reports the cancel as CANCELLED, unlike TCP, where the same helper ends in
  // CONNECTION.
  EXPECT_EQ(OS_STS_CANCELLED, CancelPendingRead(&server, 64, &took));
  EXPECT_LT(took, 30000) << "the cancel, not the read's time-out, ended it";
}

// A stop cancels the waits of endpoints that a start on another thread is
// still making, or closing to make them again: every kind is made and
// closed while the cancels come, and each make succeeds.  The canceller
// cancels at least once whatever the maker has done by then.
TEST_F(LocalSocketTest, ThreadCancelsMeetEndpointsBeingMadeAndClosed) {
  const EOSSOCKETTYPE kinds[] = {OS_SOCKETTYPE_TCP,
                                 OS_SOCKETTYPE_SHAREDMEMORY_READONLY,
                                 OS_SOCKETTYPE_SHAREDMEMORY_WRITEONLY,
                                 OS_SOCKETTYPE_SHAREDMEMORY,
                                 OS_SOCKETTYPE_MESSAGEQUEUE_READONLY,
                                 OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY,
                                 OS_SOCKETTYPE_MESSAGEQUEUE};
  const int kRounds = 20;
  for (EOSSOCKETTYPE kind : kinds) {
    SCOPED_TRACE((int)kind);
    COsSocket endpoint;
    // Written by this thread and polled by the canceller, hence atomic.
    std::atomic<bool> done{false};
    std::thread stopper([&] {
      do {
        // CancelSelect has to tolerate an endpoint in whatever state the other thread has reached:
        // not yet created, half made, open or closing.
        endpoint.CancelSelect();
      } while (!done);
    });
    int failed = 0;
    for (int round = 0; round < kRounds; ++round) {
      // Failures are counted, not asserted, because leaving the loop early would destroy a thread
      // that has not been joined and end the program.
      if (endpoint.Create(nullptr, "0", kind, "DRV2GUI") != OS_STS_SUCCESS) ++failed;
      endpoint.Close(false);
    }
    done = true;
    // The join comes before the endpoint goes out of scope, so the canceller cannot touch a
    // destroyed object.
    stopper.join();
    EXPECT_EQ(0, failed);
  }
}

TEST_F(LocalSocketTest, SharedMemoryChannelWithAChildProcess) {
  COsSocket server;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_SHAREDMEMORY, &address, &port);
  // Taken before the fork, because getpid in the child would return the child's own number.
  pid_t parent = getpid();
  pid_t pid = fork();
  if (pid == 0) {
    COsSocket client;
    // The child reports each failed step through its own exit code, as test assertions made there
    // would not reach the parent's results. Using _exit also skips the exit handlers inherited
    // from the parent.
    if (Dial(&client, address, port, (unsigned long long)parent) != OS_STS_SUCCESS) _exit(2);
    std::string record(300, 'x');
    unsigned long sent = 0;
    if (client.Write(record.data(), record.size(), &sent, 1000, 0, true) != OS_STS_SUCCESS || sent != 300) _exit(3);
    char buf[8];
    unsigned long n = 0;
    // Waiting for the reply keeps the child alive until the parent has read the record.
    if (client.Read(buf, sizeof buf, &n, 5000, 0, nullptr, nullptr, false) != OS_STS_SUCCESS || n != 2) _exit(4);
    _exit(0);
  }
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(5000, nullptr, nullptr));
  std::vector<unsigned long> counts;
  EXPECT_EQ(std::string(300, 'x'), ReadAll(&server, 1024, &counts, 300));
  // A buffer larger than the record receives it whole in one read, so exactly one count of 300 is
  // stored.
  EXPECT_EQ(std::vector<unsigned long>{300}, counts) << "one record";
  unsigned long sent = 0;
  ASSERT_EQ(OS_STS_SUCCESS, server.Write("ok", 2, &sent, 1000, 0, true));
  int status = 0;
  // Waiting here makes certain that the client has ended before the read below looks for it.
  waitpid(pid, &status, 0);
  EXPECT_EQ(0, WEXITSTATUS(status));
  char buf[8];
  unsigned long n = 0;
  // The loss of the peer ends this read with FAIL; the queue transport reports DIED in its own
  // test.
  EXPECT_EQ(OS_STS_FAIL, server.Read(buf, sizeof buf, &n, 5000, 0, nullptr, nullptr, false))
      << "the watched client has gone";
}

TEST_F(LocalSocketTest, QueueChannelSplitsWritesIntoMessages) {
  COsSocket server, client, second;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_MESSAGEQUEUE, &address, &port);
  EXPECT_EQ("@MESSAGEQUEUE", address);
  std::string read = port.substr(0, port.find(';'));
  EXPECT_EQ(m_logDir + "/messagequeue/", read.substr(0, read.rfind('/') + 1));
  EXPECT_NE(std::string::npos, read.find(".messagequeue"));
  struct stat st;
  std::string device = "/dev/mqueue/" + FilePart(read);
  // Linux shows queues as files only where the queue file system is mounted, so the permission
  // check is skipped when the file cannot be found.
  if (stat(device.c_str(), &st) == 0) {
    EXPECT_EQ(0600u, st.st_mode & 0777) << "private to our user";
  }

  EXPECT_EQ(OS_STS_SUCCESS, server.Accept(10, nullptr, nullptr)) << "queues have no handshake";
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, address, port));
  // Once the names are removed nobody else can open the queues, yet the pair that already holds
  // them goes on exchanging data below.
  EXPECT_EQ(OS_STS_FAIL, Dial(&second, address, port)) << "the names went with the first client";

  std::string data(3000, 0);
  // The pattern repeats every 251 bytes, so message starts do not line up with it: bytes 0, 1024
  // and 2048 have the values 0, 20 and 40. Swapped messages would be noticed.
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)(i % 251);
  unsigned long sent = 0;
  // Nobody is reading yet and the time-out is 0, so all the messages have to fit into the queue at
  // once.
  ASSERT_EQ(OS_STS_SUCCESS, server.Write(data.data(), data.size(), &sent, 0, 0, true));
  EXPECT_EQ(3000u, sent);
  std::vector<unsigned long> counts;
  EXPECT_EQ(data, ReadAll(&client, 2048, &counts, data.size()));
  // 3000 bytes travel as 1024 + 1024 + 952. The reader's buffer has room for two messages, but
  // each read returns just one.
  EXPECT_EQ((std::vector<unsigned long>{1024, 1024, 952}), counts);

  ASSERT_EQ(OS_STS_SUCCESS, client.WriteString("back", &sent, true));
  char buf[1024];
  unsigned long n = 0;
  ASSERT_EQ(OS_STS_SUCCESS, server.ReadString(buf, sizeof buf, &n, 1000, 0));
  EXPECT_STREQ("back", buf);
  ASSERT_EQ(OS_STS_SUCCESS, client.WriteString("again", &sent, true));
  // The waiting message has only 5 bytes; the size of the buffer matters, not that of the message,
  // because a queue receive demands room for the largest message the queue allows.
  EXPECT_EQ(OS_STS_BUFFER_TOO_SMALL, server.Read(buf, 100, &n, 1000, 0, nullptr, nullptr, false))
      << "a buffer below one message is refused";
}

TEST_F(LocalSocketTest, QueueNamesAreRefusedOrTakenOnce) {
  COsSocket bad;
  // The name starts with x, not with the r or w that the names handed out by a server carry.
  EXPECT_EQ(OS_STS_FAIL, bad.Connect("@MESSAGEQUEUE", "xqueue_pid1.messagequeue", "n", 0, false, 0, true, false,
                                     OS_SOCKETTLS_NONE));
  EXPECT_TRUE(Logged("bad port...<xqueue_pid1.messagequeue>"));
  // Queue names are shared by the whole system, so the process number keeps parallel test runs
  // from meeting.
  std::string name = "wonce" + std::to_string(getpid()) + ".messagequeue";
  COsSocket first, again;
  ASSERT_EQ(OS_STS_SUCCESS, first.Create(nullptr, name.c_str(), OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY, "n"));
  EXPECT_EQ(OS_STS_FAIL, again.Create(nullptr, name.c_str(), OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY, "n"))
      << "queues are created exclusively";
  EXPECT_TRUE(Logged("mq_open failed...</" + name + ">"));
  if (geteuid() == 0) {
    // Another user's process cannot open the queue.
    pid_t pid = fork();
    if (pid == 0) {
      // The other user cannot write the test's log; it would log to a file
      // of its own in the temporary folder instead, left behind.
      g_poslog = nullptr;
      if (setuid(65534) != 0) _exit(2);
      mqd_t q = mq_open(("/" + name).c_str(), O_RDONLY);
      // Only a refusal for lack of permission counts as a pass. A queue that cannot be opened for
      // another reason, such as a missing name, gives 1.
      _exit(q == (mqd_t)-1 && errno == EACCES ? 0 : 1);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(0, WEXITSTATUS(status)) << "queues are private to our user";
  }
  COsSocket twoWay;
  // A two-way endpoint needs a pair of names, so a text without the semicolon cannot be split and
  // is refused.
  EXPECT_EQ(OS_STS_FAIL, twoWay.Create("/given/folder", "no-semicolon", OS_SOCKETTYPE_MESSAGEQUEUE, "n"));
  EXPECT_TRUE(Logged("badly constructed name...<no-semicolon>"));
}

TEST_F(LocalSocketTest, QueueReadEndsWhenTheServerProcessHasGone) {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  // After this wait the child's number stands for a process that has ended, which makes it usable
  // as a server that is gone.
  waitpid(pid, nullptr, 0);
  // The dead process's number goes into the queue name. Dial passes 0 as the process, so the
  // client can learn whom to watch only from this name.
  std::string name = "wgone_pid" + std::to_string(pid) + ".messagequeue";
  COsSocket server, client;
  ASSERT_EQ(OS_STS_SUCCESS, server.Create(nullptr, name.c_str(), OS_SOCKETTYPE_MESSAGEQUEUE_WRITEONLY, "n"));
  char address[64], port[600];
  ASSERT_EQ(OS_STS_SUCCESS, server.GetAddress(address, sizeof address, port, sizeof port));
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, address, port));
  char buf[1024];
  unsigned long n = 0;
  auto start = Clock::now();
  // The server object still exists in this process and keeps its queue open, so DIED can only come
  // from watching the process named in the queue.
  EXPECT_EQ(OS_STS_DIED, client.Read(buf, sizeof buf, &n, 60000, 0, nullptr, nullptr, false));
  EXPECT_LT(MsSince(start), 30000) << "the server's end, not the read's time-out, ended it";
}

TEST_F(LocalSocketTest, QueueThreadCancelEndsAReadAndTheNextRunsNormally) {
  COsSocket server, client;
  std::string address, port;
  Serve(&server, OS_SOCKETTYPE_MESSAGEQUEUE, &address, &port);
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, address, port));
  long long took = 0;
  // The buffer size is 1024 because a queue read with less room than one full message would be
  // refused before it could wait.
  EXPECT_EQ(OS_STS_CANCELLED, CancelPendingRead(&server, 1024, &took));
  EXPECT_LT(took, 30000) << "the cancel, not the read's time-out, ended it";
  unsigned long sent = 0;
  ASSERT_EQ(OS_STS_SUCCESS, client.WriteString("after", &sent, true));
  char buf[1024];
  unsigned long n = 0;
  // The cancel must be used up by the read it ended; a mark left behind would stop this read
  // although data is waiting.
  EXPECT_EQ(OS_STS_SUCCESS, server.Read(buf, sizeof buf, &n, 1000, 0, nullptr, nullptr, false));
  EXPECT_EQ("after", std::string(buf, n));
}

}  // namespace
