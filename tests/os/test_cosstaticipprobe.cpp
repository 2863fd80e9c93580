// The static-IP probe in a private network: a lock-out port listener and a
// minimal web interface of the scanner on 127.0.0.1, the scanner's host
// name served by the DNS stand-in, and TLS level 0 in a private /opt.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "os/os_cosdevicelist.h"
#include "os/os_cosstaticipprobe.h"
#include "os/os_costime.h"
#include "tests/os/test_cosusb_support.h"
#include "tests/os/test_cosusbmonitor_support.h"
#include "tests/os/test_netns_support.h"
#include "tests/support/usb_records.h"

namespace {

// Gives a listening descriptor bound to the loopback address alone, or -1 when the port cannot be
// bound or listened on; in that case the socket is closed here. On success the caller owns the
// descriptor.
int Listen(uint16_t a_port) {
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  int on = 1;
  // Without this, bind can fail while connections of an earlier listener on the same port are
  // still in TIME_WAIT.
  setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  sockaddr_in address = {};
  address.sin_family = AF_INET;
  address.sin_port = htons(a_port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, (sockaddr*)&address, sizeof address) != 0 || listen(fd, 16) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// Answers every request with the scanner's settings as JSON, the serial
// number as the test sets it.
class WebStandIn {
 public:
  // The socket listens before the thread starts, so a client that connects right after Start is
  // queued by the kernel even if Serve has not reached its first poll.
  bool Start() {
    m_fd = Listen(80);
    if (m_fd < 0) return false;
    m_thread = std::thread([this] { Serve(); });
    return true;
  }
  // The order matters: the flag ends the loop, the join waits for it, and the descriptor is closed
  // last because Serve polls and accepts on it until then. After a failed or omitted Start the
  // thread is not joinable and m_fd is negative, so both steps are skipped.
  ~WebStandIn() {
    m_stop = true;
    if (m_thread.joinable()) m_thread.join();
    if (m_fd >= 0) close(m_fd);
  }
  std::atomic<int> requests{0};
  // Read by the serving thread without a lock; set it while no request is being answered.
  std::string serial = "A1";

 private:
  // Handles one connection at a time, from accept to close, so a second client waits in the
  // backlog.
  void Serve() {
    while (!m_stop) {
      pollfd p = {m_fd, POLLIN, 0};
      // The 50 ms limit bounds how long the destructor waits, since m_stop is looked at between
      // polls. A timeout or an error goes back to that check.
      if (poll(&p, 1, 50) <= 0) continue;
      int peer = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (peer < 0) continue;
      std::string request;
      char buffer[1024];
      ssize_t got;
      // A request header may arrive in several pieces, so reading goes on until the blank line
      // that ends it. A peer that closes early or a read error also ends the loop, and the reply
      // is attempted all the same.
      while (request.find("\r\n\r\n") == std::string::npos && (got = read(peer, buffer, sizeof buffer)) > 0)
        request.append(buffer, (size_t)got);
      // Counted before the reply is written: a client that holds its answer is already in the
      // count, which lets a test compare it right after a pass.
      ++requests;
      std::string body = "{\"SystemStatus\":{\"Vid\":\"0x40\",\"Pid\":\"0x201\",\"SerialNum\":\"" + serial + "\"}}";
      std::string reply = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: " +
                          std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
      ssize_t sent = write(peer, reply.data(), reply.size());
      (void)sent;
      close(peer);
    }
  }
  int m_fd = -1;
  std::atomic<bool> m_stop{false};
  std::thread m_thread;
};

// Owns the filter list, which holds the scanners to look for, and the list of connected devices;
// each test hands both to its own probe. Tests that talk to the web interface call MakeNetwork
// first, the others work on the lists alone.
class StaticipProbe : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    Cfg(OS_CFGTAG_FORCE_NETSTATICIPRETRIES, "1");
    Cfg(OS_CFGTAG_FORCE_NETSTATICIPRETRYTIMEOUT, "2000");
    m_pfilter = new COsDeviceList();
    m_pconnected = new COsDeviceList();
  }
  // The probes are locals of the test bodies, so they are gone before the lists they were given
  // are deleted.
  void TearDown() override {
    delete m_pconnected;
    delete m_pfilter;
    DeviceAccessTest::TearDown();
  }

  // The private network, its DNS server, TLS level 0 and the scanner's
  // web interface and lock-out port.
  bool MakeNetwork() {
    // This comes first and a failure ends the setup, so that the mounts and listeners below are
    // never made outside the private network.
    if (!netns::EnterPrivateNetwork(&m_skip)) return false;
    std::string resolv = m_dir / "resolv.conf";
    testsupport::WriteFileText(resolv, "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
    if (!netns::BindResolvConf(resolv, &m_skip)) return false;
    if (mount("tmpfs", "/opt", "tmpfs", 0, "mode=0755") != 0) {
      m_skip = "a private /opt cannot be mounted";
      return false;
    }
    testsupport::RunProgram({"mkdir", "-p", "/opt/velmora/common"}, nullptr);
    testsupport::WriteFileText("/opt/velmora/common/const.ini", "[main]\ntlssecuritylevel=0\n");
    if (!netns::Ip("link set lo up", &m_skip)) return false;
    std::string output = m_dir / "stub.out";
    if (!m_stub.Start({"python3", DRV_SOURCE_DIR "/sim/monitortools/dns-stub.py", "127.0.0.1", "53",
                       "scan01.example", "127.0.0.1"},
                      output) ||
        !m_stub.WaitForOutput(output, "ready", 30000)) {
      m_skip = "the DNS stand-in did not start: " + testsupport::ReadFileText(output);
      return false;
    }
    // Nothing accepts on this port. The kernel completes connections into the backlog, so
    // connecting works for as long as the descriptor is open.
    m_lockout = Listen(5000);
    return m_lockout >= 0 && m_web.Start();
  }

  // Starts from a supported USB record and changes the wire, address, serial number and port; 5000
  // is the port MakeNetwork listens on. A time of 0 makes the scanner due at once. The strings are
  // copied without a bound and must fit the record's fields.
  void AddStaticip(const char* a_szConnect, const char* a_szSerial, int64_t a_i64Seen) {
    OsUsbFind record = testsupport::SupportedUsbScanner(0x201, "model1");
    record.eosusbwire = OS_USBPIPE_STATICIP;
    strcpy(record.szIpDns, a_szConnect);
    strcpy(record.szSerialNumber, a_szSerial);
    strcpy(record.szLockPortOut, "5000");
    record.lTimeSeen = a_i64Seen;
    m_pfilter->LinkCreate(&record);
  }

  std::string m_skip;
  testsupport::ChildProcess m_stub;
  int m_lockout = -1;
  WebStandIn m_web;
  COsDeviceList* m_pfilter = nullptr;
  COsDeviceList* m_pconnected = nullptr;
  Reports m_reports;
};

TEST_F(StaticipProbe, ANamedScannerThatAnswersWithItsIdentityComesAndGoesWithItsPort) {
  if (!MakeNetwork()) GTEST_SKIP() << m_skip;
  AddStaticip("scan01.example", "A1", 0);
  COsStaticipProbe probe(m_pfilter, m_pconnected, &Reports::Callback, &m_reports);
  ASSERT_TRUE(probe.Prepare());
  ASSERT_TRUE(probe.TakePrivateList());
  probe.ProbePass();
  ASSERT_EQ(1u, m_reports.Count()) << LogText();
  OsUsbFind added = m_reports.At(0);
  EXPECT_EQ(OS_USBMONITORACTION_ADDED, added.eosusbmonitoraction);
  EXPECT_STREQ("127.0.0.1", added.szIpv4);
  // Without TLS the scanner is reached by the address found.
  EXPECT_STREQ("127.0.0.1", added.szIpDns);
  // Present: probed again, but not reported again while it answers.
  probe.ProbePass();
  EXPECT_EQ(1u, m_reports.Count());
  // With the listener gone, connections to port 5000 are refused while the web interface still
  // answers on port 80, so the removal must come from the port alone.
  close(m_lockout);
  m_lockout = -1;
  probe.ProbePass();
  ASSERT_EQ(2u, m_reports.Count());
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, m_reports.At(1).eosusbmonitoraction);
  // The removal carries the configured name, whereas the arrival above carried the address found.
  EXPECT_STREQ("scan01.example", m_reports.At(1).szIpDns);
}

TEST_F(StaticipProbe, AnotherIdentityOrARecentSightingIsNotReported) {
  if (!MakeNetwork()) GTEST_SKIP() << m_skip;
  int64_t now = (int64_t)COsTime::GetTimeStamp();
  AddStaticip("127.0.0.1", "B2", 0);         // answers with serial A1
  AddStaticip("127.0.0.1", "A1", now - 30);  // seen 30 s ago: not probed in this pass
  COsStaticipProbe probe(m_pfilter, m_pconnected, &Reports::Callback, &m_reports);
  ASSERT_TRUE(probe.Prepare());
  ASSERT_TRUE(probe.TakePrivateList());
  probe.ProbePass();
  EXPECT_EQ(0u, m_reports.Count());
  EXPECT_TRUE(Logged("staticip>>> rerun the connection tool for...<model1> <B2>"));
  EXPECT_EQ(1, m_web.requests.load()) << "only the scanner due was asked";
  // A web interface that gives no serial number: no identity at all.
  m_web.serial = "";
  // The mismatch in the first pass did not end the probing of B2: it is asked again here, and
  // fails for a different reason.
  probe.ProbePass();
  EXPECT_TRUE(Logged("staticip>>> failed to collect data for...<model1> <B2>"));
  EXPECT_EQ(0u, m_reports.Count());
}

TEST_F(StaticipProbe, ProbingOffMarksEveryStaticipFilterPresent) {
  Cfg(OS_CFGTAG_FORCE_NETSTATICIPPROBE, "0");
  EXPECT_EQ(0, COsStaticipProbe::ProbeInterval());
  AddStaticip("10.0.0.9", "A1", 0);
  OsUsbFind usb = testsupport::SupportedUsbScanner(0x201, "model1");
  // A USB record in the same list is the counter-check: the loop below expects its mark to stay
  // false.
  m_pfilter->LinkCreate(&usb);
  COsStaticipProbe probe(m_pfilter, m_pconnected, &Reports::Callback, &m_reports);
  probe.MarkAllPresent();
  // The list stays locked during the walk, so the unlock has to follow the loop.
  for (OsUsbFind* p = m_pfilter->LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = m_pfilter->LinkGetNext(p))
    EXPECT_EQ(p->eosusbwire == OS_USBPIPE_STATICIP, p->blStaticipPresent);
  m_pfilter->LinkUnlock();
  EXPECT_EQ(0u, m_reports.Count());
}

// A static-IP scanner whose model is also connected over another wire is
// taken away; the probe's own view marks it absent.
TEST_F(StaticipProbe, AScannerConnectedByAnotherWireTakesTheStaticipOneAway) {
  // No private network is made here, so the removal has to be decided from the two lists and not
  // from an answer by 10.0.0.9.
  AddStaticip("10.0.0.9", "A1", 0);
  OsUsbFind usb = testsupport::SupportedUsbScanner(0x201, "model1");
  OsUsbFind staticip = usb;
  staticip.eosusbwire = OS_USBPIPE_STATICIP;
  staticip.blStaticipPresent = true;
  strcpy(staticip.szIpDns, "10.0.0.9");
  m_pconnected->LinkCreate(&usb);
  m_pconnected->LinkCreate(&staticip);
  COsStaticipProbe probe(m_pfilter, m_pconnected, &Reports::Callback, &m_reports);
  ASSERT_TRUE(probe.Prepare());
  ASSERT_TRUE(probe.TakePrivateList());
  probe.RemovalPass();
  ASSERT_EQ(1u, m_reports.Count());
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, m_reports.At(0).eosusbmonitoraction);
  EXPECT_EQ(OS_USBPIPE_STATICIP, m_reports.At(0).eosusbwire);
  // The connected list still holds both records, as nothing in the test takes the static-IP one
  // out. What prevents a second report is the state the probe keeps itself.
  probe.RemovalPass();
  EXPECT_EQ(1u, m_reports.Count()) << "marked absent, it is not taken away twice";
}

}  // namespace
