// The HTTP client against a real HTTP server on loopback (Python's
// http.server), and the ICMP echo.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "os/os_cossocket.h"
#include "os/os_costhread.h"
#include "tests/support/platform_test.h"

namespace {

// Sends requests through COsSocket::HttpRequest to a Python server that runs as a child process
// for the length of each test. SetUp spawns it and builds the base address from the port it
// prints, Request performs one transfer and gathers the outcome, and TearDown stops the server
// before the base fixture is taken down. The ping test at the end uses its own fixture and needs
// no server.
class HttpTest : public testsupport::PlatformTest {
 protected:
  HttpTest() : PlatformTest({"httptest", "vsq.log", 1, nullptr, true, true}) {}
  void SetUp() override {
    PlatformTest::SetUp();
    std::string script = std::string(DRV_SOURCE_DIR) + "/tests/os/http_server.py";
    // The pipes flag is what lets the next step read the child's output; the null pointer ends the
    // argument list.
    ASSERT_EQ(OS_STS_SUCCESS, m_server->Spawn(OS_SPAWNFLAGS_PIPES, "/usr/bin/python3", "python3", script.c_str(), nullptr));
    char line[32] = "";
    unsigned long got = 0;
    ASSERT_EQ(OS_STS_SUCCESS, m_server->SpawnReadLine(line, sizeof line, &got, 10000));
    // Drops the line's last character, the newline: "8080\n" gives a count of 5 and leaves "8080".
    // The test for zero keeps the unsigned subtraction from wrapping.
    m_base = "http://127.0.0.1:" + std::string(line, got > 0 ? got - 1 : 0);
  }
  void TearDown() override {
    // The thread object's line buffer goes back to the tracked allocator
    // before that goes.
    m_server->SpawnStop(2000);
    m_server.reset();
    PlatformTest::TearDown();
  }

  struct Reply {
    EOSSTS sts;
    long status;
    std::string text;
    unsigned long long length;
  };
  // Performs one transfer and copies the reply into a string. The caller of HttpRequest owns the
  // reply buffer, so it is freed here through the tracked allocator.
  Reply Request(COsSocket* a_psocket, const std::string& a_path, const char* a_szMethod, const std::string& a_body = "") {
    Reply r = {OS_STS_FAIL, -1, "", 0};
    char* reply = nullptr;
    r.sts = a_psocket->HttpRequest((m_base + a_path).c_str(), a_szMethod, a_body.empty() ? nullptr : a_body.data(),
                                   a_body.size(), &reply, &r.length, 0, nullptr, nullptr, &r.status);
    if (reply) {
      r.text.assign(reply, r.length);
      // The terminator sits just past the counted length, so the buffer holds one byte more than
      // the length reports.
      EXPECT_EQ(0, reply[r.length]) << "a reply ends in a NUL";
      g_posmem->Free(reply, __FILE__, __LINE__, OS_LOG_MEM);
    }
    return r;
  }

  std::unique_ptr<COsThread> m_server{new COsThread};
  std::string m_base;
};

TEST_F(HttpTest, GetPostAndDeleteReachTheServer) {
  COsSocket socket;
  // The method is given in lower case here and in mixed case below; the server sees "POST" for
  // "Post", so the spelling is normalised before sending.
  Reply get = Request(&socket, "/hello", "get");
  EXPECT_EQ(OS_STS_SUCCESS, get.sts);
  EXPECT_EQ(200, get.status);
  EXPECT_EQ("hello world", get.text);

  Reply post = Request(&socket, "/echo", "Post", "[1,2,3]");
  ASSERT_EQ(OS_STS_SUCCESS, post.sts);
  EXPECT_NE(std::string::npos, post.text.find("\"method\": \"POST\"")) << post.text;
  EXPECT_NE(std::string::npos, post.text.find("\"type\": \"application/json\"")) << post.text;
  EXPECT_NE(std::string::npos, post.text.find("\"body\": \"[1,2,3]\"")) << post.text;

  Reply del = Request(&socket, "/item", "DELETE");
  ASSERT_EQ(OS_STS_SUCCESS, del.sts);
  EXPECT_NE(std::string::npos, del.text.find("\"method\": \"DELETE\"")) << del.text;
  EXPECT_NE(std::string::npos, del.text.find("\"accept\": \"text / html, */*; q=0.01\"")) << del.text;
}

TEST_F(HttpTest, AnErrorStatusIsKeptAndTheTransferSucceeds) {
  COsSocket socket;
  Reply missing = Request(&socket, "/missing", "GET");
  // The status code and the transfer result are separate: a 404 with a body is still a completed
  // transfer.
  EXPECT_EQ(OS_STS_SUCCESS, missing.sts);
  EXPECT_EQ(404, missing.status);
  EXPECT_EQ("nope", missing.text);
  // Without reply pointers the transfer still runs.
  long status = 0;
  EXPECT_EQ(OS_STS_SUCCESS,
            socket.HttpRequest((m_base + "/hello").c_str(), "GET", nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr,
                               &status));
  EXPECT_EQ(200, status);
}

TEST_F(HttpTest, RepliesAreBoundedToTwoMebibytes) {
  COsSocket socket;
  Reply exact = Request(&socket, "/exact", "GET");
  EXPECT_EQ(OS_STS_SUCCESS, exact.sts);
  // 2 * 1024 * 1024 = 2097152 bytes is the largest reply still accepted, so the limit is
  // inclusive.
  EXPECT_EQ(2097152u, exact.length);
  Reply big = Request(&socket, "/big", "GET");
  EXPECT_EQ(OS_STS_FAIL, big.sts);
  EXPECT_EQ("", big.text) << "nothing handed over";
  EXPECT_TRUE(Logged("curl_easy_perform failed..."));
}

TEST_F(HttpTest, RedirectsStayWithWebSchemesAndBodiesStayWithTheirHost) {
  COsSocket socket;
  Reply away = Request(&socket, "/away", "GET");
  EXPECT_EQ(OS_STS_SUCCESS, away.sts);
  EXPECT_EQ("hello world", away.text) << "a GET follows";
  EXPECT_EQ(OS_STS_FAIL, Request(&socket, "/ftp", "GET").sts) << "only http and https";

  Reply same = Request(&socket, "/same", "POST", "[7]");
  EXPECT_EQ(OS_STS_SUCCESS, same.sts);
  EXPECT_EQ(200, same.status);
  // Following the redirect sent the body again, as the final reply still contains it.
  EXPECT_NE(std::string::npos, same.text.find("\"body\": \"[7]\"")) << same.text;

  Reply other = Request(&socket, "/other", "POST", "[8]");
  EXPECT_EQ(OS_STS_SUCCESS, other.sts);
  EXPECT_EQ(307, other.status) << "not followed to another host";
  // The server's list shows /same leading on to /echo, while nothing follows /other, so its body
  // went no further.
  EXPECT_EQ("[\"/same\", \"/echo\", \"/other\"]", Request(&socket, "/seen", "GET").text);
}

TEST_F(HttpTest, WithoutTheLibraryEveryRequestFails) {
  g_poscfg->Set(OS_CFGSECTION_MAIN, OS_CFGTAG_FORCE_LIBCURL, "/no/such/libcurl.so");
  COsSocket first, second;
  EXPECT_EQ(OS_STS_FAIL, Request(&first, "/hello", "GET").sts);
  // Repeated on the same object and then on a new one, so an earlier failed load must not make a
  // later request behave differently.
  EXPECT_EQ(OS_STS_FAIL, Request(&first, "/hello", "GET").sts);
  EXPECT_EQ(OS_STS_FAIL, Request(&second, "/hello", "GET").sts);
  EXPECT_TRUE(Logged("libcurl is not installed...<" + m_base + "/hello>"));
  // The rest of the endpoint works without it.
  EXPECT_EQ(OS_STS_SUCCESS, first.Create(nullptr, "0", OS_SOCKETTYPE_TCP, "x"));
}

class PingTest : public testsupport::PlatformTest {
 protected:
  PingTest() : PlatformTest({"pingtest", "vsq.log", 1, nullptr, true, false}) {}
};

TEST_F(PingTest, LoopbackAnswersAndUnknownHostsFail) {
  // The .invalid domain is reserved and never resolves. This check precedes the root check because
  // the lookup fails before a raw socket is needed.
  EXPECT_EQ(OS_STS_FAIL, COsSocket::Ping("no-such-host.invalid", 1, 100));
  EXPECT_TRUE(Logged("gethostbyname failed..."));
  if (geteuid() != 0) GTEST_SKIP() << "a raw socket needs root";
  // With a count of zero there is no echo to wait for, and the result is a time-out, not a
  // success.
  EXPECT_EQ(OS_STS_TIMEOUT, COsSocket::Ping("127.0.0.1", 0, 100)) << "nothing sent";
  EXPECT_EQ(OS_STS_SUCCESS, COsSocket::Ping("127.0.0.1", 2, 1000));
}

}  // namespace
