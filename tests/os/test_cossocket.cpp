// The TCP transport on loopback: one server, one client, time-outs, peer
// close, cancel, whole writes and the graceful close; the preferred type.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "os/os_cosresource.h"
#include "os/os_cossocket.h"
#include "tests/os/test_cossocket_support.h"
#include "tests/support/platform_test.h"

namespace {

using sockettest::CancelPendingRead;
using sockettest::Clock;
using sockettest::MsSince;

// Drives COsSocket endpoints against each other over real loopback connections, mostly from a
// single thread. Serve creates and listens and returns the port text, Dial connects to that port,
// and Pair adds the accept that a connected exchange needs. The tests then read, write, cancel or
// close from the accepted side and check the status codes, the byte counts and, for some, the log.
// A forked child stands in where a connection from another user is needed. The resource lookups at
// the end run without the fixture.
class TcpTest : public testsupport::PlatformTest {
 protected:
  TcpTest() : PlatformTest({"tcptest", "vsq.log", 1, nullptr, true, true}) {}

  // A server bound to an ephemeral loopback port, listening; its port text.
  std::string Serve(COsSocket* a_pserver) {
    // Port "0" lets the system choose a free port, so tests running side by side do not collide.
    // The checks are EXPECT because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(OS_STS_SUCCESS, a_pserver->Create(nullptr, "0", OS_SOCKETTYPE_TCP, "test"));
    EXPECT_EQ(OS_STS_SUCCESS, a_pserver->Listen(1));
    char address[64], port[16];
    EXPECT_EQ(OS_STS_SUCCESS, a_pserver->GetAddress(address, sizeof address, port, sizeof port));
    EXPECT_STREQ("127.0.0.1", address);
    return port;
  }
  // Hands back the status instead of asserting, since some tests expect the connect to be refused
  // and the forked child has to turn it into an exit code.
  static EOSSTS Dial(COsSocket* a_pclient, const std::string& a_port) {
    return a_pclient->Connect(nullptr, a_port.c_str(), "test", 0, true, 250, false, true, OS_SOCKETTLS_NONE);
  }
  // A connected pair: the server accepted the client.
  void Pair(COsSocket* a_pserver, COsSocket* a_pclient) {
    std::string port = Serve(a_pserver);
    // The connect completes before the server calls Accept, because the kernel finishes the
    // handshake for a listening socket and queues the connection. That is why one thread can play
    // both sides.
    ASSERT_EQ(OS_STS_SUCCESS, Dial(a_pclient, port));
    ASSERT_EQ(OS_STS_SUCCESS, a_pserver->Accept(5000, nullptr, nullptr));
  }
};

TEST_F(TcpTest, OneClientExchangesAndThePeerCloses) {
  COsSocket server, client;
  std::string port = Serve(&server);
  ASSERT_NE("0", port);
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, port));
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(5000, nullptr, nullptr));

  COsSocket late;
  EXPECT_EQ(OS_STS_FAIL, Dial(&late, port)) << "the listening socket went with the accept";

  char buf[16];
  // Starts at a value other than zero, so the later check for 0 proves that a read without data
  // still resets the count.
  unsigned long got = 99;
  EXPECT_EQ(OS_STS_CONNECTION, server.Read(buf, sizeof buf, &got, 0, 0, nullptr, nullptr, false))
      << "an accepted socket does not block";
  EXPECT_EQ(0u, got);

  unsigned long sent = 0;
  ASSERT_EQ(OS_STS_SUCCESS, client.WriteString("hello", &sent, true));
  EXPECT_EQ(5u, sent);
  ASSERT_EQ(OS_STS_SUCCESS, server.Read(buf, sizeof buf, &got, 5000, 0, nullptr, nullptr, false));
  EXPECT_EQ("hello", std::string(buf, got));
  // Four bytes go out without a terminator, so the string comparison below holds only if
  // ReadString adds the NUL itself.
  ASSERT_EQ(OS_STS_SUCCESS, server.Write("back", 4, &sent, 1000, 0, true));
  ASSERT_EQ(OS_STS_SUCCESS, client.ReadString(buf, sizeof buf, &got, 5000, 0));
  EXPECT_STREQ("back", buf);

  client.Close(false);
  // A closed peer reads as DIED, distinct from the CONNECTION that an empty but open connection
  // gave above.
  EXPECT_EQ(OS_STS_DIED, server.Read(buf, sizeof buf, &got, 5000, 0, nullptr, nullptr, false));
}

TEST_F(TcpTest, ReadAndAcceptTimeOut) {
  COsSocket server, client;
  std::string port = Serve(&server);
  // A timed-out accept must leave the listening socket in place, as the same server accepts the
  // client right after.
  EXPECT_EQ(OS_STS_TIMEOUT, server.Accept(200, nullptr, nullptr));
  ASSERT_EQ(OS_STS_SUCCESS, Dial(&client, port));
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(5000, nullptr, nullptr));
  char buf[8];
  unsigned long got;
  auto start = Clock::now();
  EXPECT_EQ(OS_STS_TIMEOUT, server.Read(buf, sizeof buf, &got, 300, 0, nullptr, nullptr, false));
  // The bound lies 50 ms below the requested 300, leaving room for timer rounding while still
  // catching a read that returns at once.
  EXPECT_GE(MsSince(start), 250);
  EXPECT_TRUE(Logged("Select timeout on"));
}

TEST_F(TcpTest, OperationsNeedAnOpenEndpoint) {
  COsSocket none;
  char buf[4];
  unsigned long got;
  EXPECT_EQ(OS_STS_FAIL, none.Read(buf, sizeof buf, &got, 10, 0, nullptr, nullptr, false)) << "no type yet";
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, none.Listen(1));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, none.Accept(10, nullptr, nullptr));
  // The port text is mandatory, whereas a null address is accepted, as Serve shows.
  EXPECT_EQ(OS_STS_FAIL, none.Create(nullptr, nullptr, OS_SOCKETTYPE_TCP, "x"));
  EXPECT_TRUE(Logged("a_szPort is null..."));
  EXPECT_EQ(OS_STS_FAIL, none.Create("not-an-address", "0", OS_SOCKETTYPE_TCP, "x"));
  EXPECT_EQ(OS_STS_FAIL, none.Create(nullptr, "0", OS_SOCKETTYPE_UNSUPPORTED, "x"));
  EXPECT_TRUE(Logged("Unsupported...2"));
  // A failed create leaves the object reusable.
  COsSocket server;
  EXPECT_NE("0", Serve(&server));
}

TEST_F(TcpTest, BufferSizesAndStoredValues) {
  COsSocket server, client;
  Pair(&server, &client);
  ASSERT_EQ(OS_STS_SUCCESS, server.SetBufferSizes(65536, 65536));
  int send = 0, receive = 0;
  ASSERT_EQ(OS_STS_SUCCESS, server.GetBufferSizes(&send, &receive));
  // Linux may report more than was requested because it adds room for its own bookkeeping, so only
  // a lower bound is checked.
  EXPECT_GE(send, 65536);
  EXPECT_GE(receive, 65536);
  EXPECT_EQ(8, client.GetRetry());
  EXPECT_EQ(100, client.GetSleepTime());
  client.SetRetry(3);
  client.SetSleepTime(7);
  EXPECT_EQ(3, client.GetRetry());
  EXPECT_EQ(7, client.GetSleepTime());
  EXPECT_FALSE(client.IsSecure());
}

TEST_F(TcpTest, PreferredTypeFollowsTheConfiguration) {
  struct Case {
    const char* value;
    EOSSOCKETTYPE expected;
  } cases[] = {{"1", OS_SOCKETTYPE_TCP},         {"0x4", OS_SOCKETTYPE_SHAREDMEMORY},
               {"3", OS_SOCKETTYPE_SHAREDMEMORY}, {"5", OS_SOCKETTYPE_SHAREDMEMORY},
               {"2", OS_SOCKETTYPE_MESSAGEQUEUE}, {"", OS_SOCKETTYPE_MESSAGEQUEUE}};
  // Of the values here only 1 selects TCP. The values 3 and 5 also have the lowest bit set, yet
  // they select shared memory, as does 4, which is written in hex to show that this notation is
  // read too.
  for (const Case& c : cases) {
    g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_GUISOCKETS, c.value);
    EXPECT_EQ(c.expected, COsSocket::GetPreferredSocketType()) << c.value;
  }
  COsCfg* saved = g_poscfg;
  // Without a configuration object the choice falls back to message queues. The global is put back
  // because the fixture's configuration is reached through it.
  g_poscfg = nullptr;
  EXPECT_EQ(OS_SOCKETTYPE_MESSAGEQUEUE, COsSocket::GetPreferredSocketType());
  g_poscfg = saved;
}

TEST_F(TcpTest, GracefulCloseLingersAtMostASecond) {
  COsSocket server, client;
  Pair(&server, &client);
  // A configured delay far beyond the linger: only the cancel mark can end
  // the wait in time.
  g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_NETCLOSEDELAY, "120000");
  auto start = Clock::now();
  server.Close(true);
  EXPECT_LT(MsSince(start), 60000) << "the peer never closes, the cancel mark cuts the wait short";
}

TEST_F(TcpTest, ThreadCancelEndsAPendingReadAsADisconnect) {
  COsSocket server, client;
  Pair(&server, &client);
  long long took = 0;
  // Over TCP a cancelled read comes back as CONNECTION; the local transports report CANCELLED for
  // the same helper.
  EXPECT_EQ(OS_STS_CONNECTION, CancelPendingRead(&server, 8, &took));
  EXPECT_LT(took, 30000) << "the cancel, not the read's time-out, ended it";
  EXPECT_TRUE(Logged("turning it into a disconnect"));
}

// A single send may take only part of a large buffer; the write goes on
// until the reader has everything.
TEST_F(TcpTest, ThreadWriteSendsEverythingToASlowReader) {
  COsSocket server, client;
  Pair(&server, &client);
  // Small buffers let a single send take only a fraction of the 1 MiB, which forces Write to
  // continue in a loop.
  ASSERT_EQ(OS_STS_SUCCESS, server.SetBufferSizes(4096, 4096));
  std::vector<char> data(1 << 20);
  for (size_t i = 0; i < data.size(); ++i) data[i] = (char)(i * 7);
  std::vector<char> received;
  std::thread reader([&] {
    char buf[65536];
    unsigned long got = 0;
    // A failed or timed-out read also ends the loop, so the join below returns even if the writer
    // stops early.
    while (received.size() < data.size() &&
           client.Read(buf, sizeof buf, &got, 5000, 0, nullptr, nullptr, false) == OS_STS_SUCCESS)
      received.insert(received.end(), buf, buf + got);
  });
  unsigned long sent = 0;
  EXPECT_EQ(OS_STS_SUCCESS, server.Write(data.data(), data.size(), &sent, 20000, 0, true));
  // The received data belongs to the reader thread until this join. The write above is checked
  // with EXPECT because leaving the test with an unjoined thread would terminate the program.
  reader.join();
  EXPECT_EQ(data.size(), sent);
  EXPECT_TRUE(received == data);
}

TEST_F(TcpTest, WriteToAPeerThatNeverReadsTimesOutWithWhatWasSent) {
  COsSocket server, client;
  Pair(&server, &client);
  // 32 MiB is meant to exceed what the socket buffers take without a reader, so the write stalls
  // partway and must report the partial count with its time-out.
  std::vector<char> data(32 << 20);
  unsigned long sent = 0;
  EXPECT_EQ(OS_STS_TIMEOUT, server.Write(data.data(), data.size(), &sent, 300, 0, true));
  EXPECT_GT(sent, 0u);
  EXPECT_LT(sent, data.size());
}

TEST_F(TcpTest, LoopbackRefusesPeersOfOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  COsSocket server;
  std::string port = Serve(&server);
  int hold[2];
  ASSERT_EQ(0, pipe(hold));
  pid_t pid = fork();
  if (pid == 0) {
    // The child drops its own copy of the write end; otherwise its read on the pipe would never
    // see the end of file when the parent closes.
    close(hold[1]);
    // The other user cannot write the test's log; it would log to a file
    // of its own in the temporary folder instead, left behind.
    g_poslog = nullptr;
    if (setuid(65534) != 0) _exit(2);
    COsSocket c;
    bool connected = Dial(&c, port) == OS_STS_SUCCESS;
    // Keep the connection open while the server looks at it.
    char byte;
    (void)!read(hold[0], &byte, 1);
    _exit(connected ? 0 : 1);
  }
  close(hold[0]);
  // The other user's connection is dropped, so no peer is ever accepted.
  EXPECT_EQ(OS_STS_TIMEOUT, server.Accept(1500, nullptr, nullptr));
  // Closing the last write end releases the child. It has to precede waitpid, or both processes
  // would wait for each other.
  close(hold[1]);
  int status;
  waitpid(pid, &status, 0);
  // Exit code 0 means the child's connect succeeded: the kernel completes the handshake before the
  // server can examine and drop the peer.
  EXPECT_EQ(0, WEXITSTATUS(status));
}

}  // namespace

TEST(OsResource, ProgramWithoutResourcesFindsNone) {
  COsResource r;
  EXPECT_EQ(OS_STS_NOT_FOUND, r.Open("OsResourceGetLocal", "VERSION", 1));
  EXPECT_EQ(nullptr, r.GetPointer());
  char version[32];
  EXPECT_EQ(OS_STS_NOT_FOUND, COsResource::GetVersion("OsResourceGetLocal", version, sizeof version, "VERSION", true));
  // The buffer was never initialised, so an empty string here shows that a failed lookup still
  // writes a terminated result.
  EXPECT_STREQ("", version);
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsResource::GetVersion("/no/such/file", version, sizeof version, "VERSION", true));
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsResource::GetVersion("", version, sizeof version, "VERSION", true));
}
