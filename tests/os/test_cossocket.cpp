// The TCP transport on loopback, and the resource reader's first form.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "os/os_cosresource.h"
#include "os/os_cossocket.h"

namespace {

// A server bound to an ephemeral loopback port, listening.
unsigned short Serve(COsSocket* a_pserver) {
  EXPECT_EQ(OS_STS_SUCCESS, a_pserver->Create(nullptr, 0, OS_SOCKETTYPE_TCP, "log"));
  EXPECT_EQ(OS_STS_SUCCESS, a_pserver->Listen(1));
  return a_pserver->GetPort();
}

}  // namespace

TEST(OsSocket, LoopbackExchangeAndPeerClose) {
  COsSocket server;
  unsigned short port = Serve(&server);
  ASSERT_NE(0, port);
  std::thread client([port] {
    COsSocket c;
    ASSERT_EQ(OS_STS_SUCCESS, c.Connect(nullptr, port, "log", 0, true, 250, true, true, 1));
    unsigned long sent = 0;
    EXPECT_EQ(OS_STS_SUCCESS, c.WriteString("hello", &sent, true));
    EXPECT_EQ(5u, sent);
    c.Close(false);
  });
  ASSERT_EQ(OS_STS_SUCCESS, server.Accept(5000, nullptr, nullptr));
  char buf[16];
  unsigned long got = 0;
  ASSERT_EQ(OS_STS_SUCCESS, server.Read(buf, sizeof buf, &got, 5000, 0, nullptr, nullptr, false));
  EXPECT_EQ(std::string("hello"), std::string(buf, got));
  client.join();
  EXPECT_EQ(OS_STS_DIED, server.Read(buf, sizeof buf, &got, 5000, 0, nullptr, nullptr, false));
}

TEST(OsSocket, WaitsEndByTimeOutOrCancel) {
  COsSocket server;
  Serve(&server);
  EXPECT_EQ(OS_STS_TIMEOUT, server.Accept(300, nullptr, nullptr));
  server.CancelSelect();
  EXPECT_EQ(OS_STS_FAIL, server.Accept(0xFFFFFFFF, nullptr, nullptr)) << "a pending cancel ends the next wait";
  COsSocket unconnected;
  char buf[4];
  unsigned long got;
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, unconnected.Read(buf, sizeof buf, &got, 10, 0, nullptr, nullptr, false));
  EXPECT_EQ(OS_STS_BAD_ARGUMENT, unconnected.Listen(1));
}

TEST(OsSocket, LoopbackRefusesPeersOfOtherUsers) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to connect as another user";
  COsSocket server;
  unsigned short port = Serve(&server);
  int hold[2];
  ASSERT_EQ(0, pipe(hold));
  pid_t pid = fork();
  if (pid == 0) {
    close(hold[1]);
    if (setuid(65534) != 0) _exit(2);
    COsSocket c;
    bool connected = c.Connect(nullptr, port, "log", 0, true, 250, true, true, 1) == OS_STS_SUCCESS;
    // Keep the connection open while the server looks at it.
    char byte;
    (void)!read(hold[0], &byte, 1);
    _exit(connected ? 0 : 1);
  }
  close(hold[0]);
  // The other user's connection is dropped, so no peer is ever accepted.
  EXPECT_EQ(OS_STS_TIMEOUT, server.Accept(1500, nullptr, nullptr));
  close(hold[1]);
  int status;
  waitpid(pid, &status, 0);
  EXPECT_EQ(0, WEXITSTATUS(status));
}

TEST(OsResource, ProgramWithoutResourcesFindsNone) {
  COsResource r;
  EXPECT_EQ(OS_STS_NOT_FOUND, r.Open("OsResourceGetLocal", "VERSION", 1));
  EXPECT_EQ(nullptr, r.GetPointer());
  char version[32];
  EXPECT_EQ(OS_STS_NOT_FOUND, COsResource::GetVersion("OsResourceGetLocal", version, sizeof version, "VERSION", true));
  EXPECT_STREQ("", version);
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsResource::GetVersion("/no/such/file", version, sizeof version, "VERSION", true));
  EXPECT_EQ(OS_STS_FILE_NOT_FOUND, COsResource::GetVersion("", version, sizeof version, "VERSION", true));
}
