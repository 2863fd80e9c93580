// The network scanner stand-in answers a request on the partner connection
// of the same exchange, however its own threads happen to run: the lock
// reply on the lock-in that was made with the lock-out, the page on the
// bulk-in that was made with the bulk-out.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "os/os_costime.h"
#include "sim/netscanner/netscanner_launch.h"
#include "tests/support/support.h"

namespace {

// Long enough for any loaded machine; reached only when nothing comes.
const int kBoundMs = 30000;

// One pipe's connection to the stand-in, spoken as the driver speaks it.
class Pipe {
 public:
  ~Pipe() { Close(); }

  bool Connect(int a_iPort) {
    Close();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_port = htons((uint16_t)a_iPort);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return m_fd >= 0 && connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }

  // The token goes out with its terminator and comes back as sent.
  bool Echo(const std::string& a_token) {
    std::string sent = a_token + '\0';
    return Send(sent) && Receive(sent.size()) == sent;
  }

  bool SendFrame(const std::string& a_data) {
    std::string message(16, '\0');
    const uint32_t total = (uint32_t)a_data.size() + 16;
    const uint16_t version = 1, length = 16;
    memcpy(&message[0], &total, 4);
    memcpy(&message[4], &version, 2);
    memcpy(&message[6], &length, 2);
    return Send(message + a_data);
  }

  // The data of the next frame; empty when none came within the bound.
  std::string ReceiveFrame() {
    const std::string header = Receive(16);
    if (header.size() != 16) return "";
    uint32_t total = 0;
    memcpy(&total, header.data(), 4);
    return total > 16 ? Receive(total - 16) : "";
  }

  void Close() {
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
  }

 private:
  bool Send(const std::string& a_bytes) {
    return send(m_fd, a_bytes.data(), a_bytes.size(), MSG_NOSIGNAL) == (ssize_t)a_bytes.size();
  }

  // Exactly a_size bytes, or what came before the bound or the peer's end.
  std::string Receive(size_t a_size) {
    std::string bytes;
    const long long deadline = OsTimeMonotonicMs() + kBoundMs;
    while (bytes.size() < a_size) {
      const long long left = deadline - OsTimeMonotonicMs();
      pollfd p = {m_fd, POLLIN, 0};
      if (left <= 0 || poll(&p, 1, (int)left) != 1) break;
      char buffer[4096];
      const ssize_t n = recv(m_fd, buffer, std::min(sizeof buffer, a_size - bytes.size()), 0);
      if (n <= 0) break;
      bytes.append(buffer, (size_t)n);
    }
    return bytes;
  }

  int m_fd = -1;
};

struct PairCase {
  const char* szName;
  const char* szOut;   // the pipe the request goes out on
  const char* szIn;    // its partner, where the answer comes back
  bool blInSeenFirst;  // the stand-in has served the partner before it sees the request pipe
  const char* szRequest;
  const char* szAnswer;  // a text the answer holds
};

void PrintTo(const PairCase& a_case, std::ostream* a_pos) { *a_pos << a_case.szName; }

class NetScannerPairs : public ::testing::TestWithParam<PairCase> {
 protected:
  void SetUp() override {
    const std::string lib = DRV_LIBRARY_PATH;
    const std::string simpage = lib.substr(0, lib.rfind('/')) + "/sim/simpage/simpagewrite";
    ASSERT_TRUE(m_scanner.Start(std::string(DRV_SOURCE_DIR) + "/sim/netscanner/netscanner.py",
                                {"--record", m_dir / "record.txt", "--simpage", simpage}))
        << m_scanner.Ports();
  }

  testsupport::TempDir m_dir;
  NetScannerProcess m_scanner;
};

// Two exchanges in a row, as the driver's retry makes them: each pair
// connected anew (each connection's echo back before the next is made),
// the request sent, the answer read on the partner of that exchange.
TEST_P(NetScannerPairs, AnswerOnThePartnerOfTheSameExchange) {
  const PairCase& c = GetParam();
  for (int exchange = 1; exchange <= 2; ++exchange) {
    SCOPED_TRACE("exchange " + std::to_string(exchange));
    Pipe out, in;
    const std::string token = "token" + std::to_string(exchange);
    if (c.blInSeenFirst) {
      ASSERT_TRUE(in.Connect(m_scanner.Port(c.szIn)) && in.Echo(token)) << c.szIn;
      ASSERT_TRUE(out.Connect(m_scanner.Port(c.szOut)) && out.Echo(token)) << c.szOut;
    } else {
      ASSERT_TRUE(out.Connect(m_scanner.Port(c.szOut)) && out.Echo(token)) << c.szOut;
      ASSERT_TRUE(in.Connect(m_scanner.Port(c.szIn)) && in.Echo(token)) << c.szIn;
    }
    ASSERT_TRUE(out.SendFrame(std::string(c.szRequest) + '\0'));
    const std::string answer = in.ReceiveFrame();
    ASSERT_TRUE(answer.find(c.szAnswer) != std::string::npos)
        << "no answer on the " << c.szIn << " connection of this exchange: \"" << answer << "\"";
  }
}

const char kLockRequest[] = "<task><resourcelock><getinquiry>true</getinquiry></resourcelock></task>";
// A TIFF page: the answer's length word, then the file's byte order mark.
const char kPageRequest[] = "simpage 1 0 16 16 200 bitonal";

INSTANTIATE_TEST_SUITE_P(
    NetScanner, NetScannerPairs,
    ::testing::Values(PairCase{"LockOutSeenFirst", "lockout", "lockin", false, kLockRequest,
                               "<status>success</status>"},
                      PairCase{"LockInSeenFirst", "lockout", "lockin", true, kLockRequest, "<status>success</status>"},
                      PairCase{"BulkOutSeenFirst", "bulkout", "bulkin", false, kPageRequest, "II*"},
                      PairCase{"BulkInSeenFirst", "bulkout", "bulkin", true, kPageRequest, "II*"}),
    [](const ::testing::TestParamInfo<PairCase>& a_info) { return std::string(a_info.param.szName); });

}  // namespace
