// The resolver: dotted addresses as they stand, the service's net.list
// while the service discovers by mDNS, A records of a DNS answer, and a
// real query to a DNS server stand-in in a private network.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <string>
#include <vector>

#include "os/os_cosdnsresolver.h"
#include "os/os_cosmonitor.h"
#include "tests/os/test_cosusb_support.h"
#include "tests/os/test_netns_support.h"

namespace {

// A DNS answer built byte by byte: a question for "scan01.example" and the
// records given.
struct DnsAnswer {
  std::vector<unsigned char> bytes;
  int records = 0;

  DnsAnswer() {
    Put16(0x1234);
    Put16(0x8180);
    Put16(1);
    Put16(0);  // answer count, set by each record
    Put16(0);
    Put16(0);
    for (const char* label : {"scan01", "example"}) {
      bytes.push_back((unsigned char)strlen(label));
      bytes.insert(bytes.end(), label, label + strlen(label));
    }
    bytes.push_back(0);
    Put16(1);
    Put16(255);
  }
  void Put16(unsigned value) {
    bytes.push_back((unsigned char)(value >> 8));
    bytes.push_back((unsigned char)value);
  }
  // A record named by a pointer to the question's name.
  DnsAnswer& Record(unsigned a_type, const std::vector<unsigned char>& a_data) {
    Put16(0xC00C);
    Put16(a_type);
    Put16(1);
    Put16(0);
    Put16(60);
    Put16((unsigned)a_data.size());
    bytes.insert(bytes.end(), a_data.begin(), a_data.end());
    ++records;
    bytes[6] = (unsigned char)(records >> 8);
    bytes[7] = (unsigned char)records;
    return *this;
  }
};

const std::vector<unsigned char> kCnameTarget = {6, 't', 'a', 'r', 'g', 'e', 't', 0xC0, 0x13};

class DnsResolver : public DeviceAccessTest {
 protected:
  void SetUp() override {
    DeviceAccessTest::SetUp();
    g_u32OsMonitorWireMask = 0;
    // Common and shared folders are one, as in an installation.
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "shared");
  }
  void TearDown() override {
    g_u32OsMonitorWireMask = 0;
    DeviceAccessTest::TearDown();
  }
  // No packet can leave: names that reach the DNS query fail at once.
  bool Isolate() {
    std::string why;
    if (netns::EnterPrivateNetwork(&why)) return true;
    m_skip = why;
    return false;
  }
  void WriteNetList(const std::string& a_devices) {
    mkdir((m_dir / "shared/vsscannerservice").c_str(), 0755);
    mkdir(Lists().c_str(), 0755);
    testsupport::WriteFileText(Lists() + "/net.list", "<devicelist>\n" + a_devices + "</devicelist>\n");
  }
  static std::string NetDevice(const std::string& a_wire, const std::string& a_mdns, const std::string& a_ipv4) {
    return "<device><" + a_wire + "><mdnsname><![CDATA[" + a_mdns + "]]></mdnsname><ipv4><![CDATA[" + a_ipv4 +
           "]]></ipv4></" + a_wire + "></device>\n";
  }
  std::string m_skip;
};

TEST_F(DnsResolver, DottedAddressesAnswerThemselvesAndNothingElseIsAnAddress) {
  if (!Isolate()) GTEST_SKIP() << m_skip;
  COsDnsResolver resolver;
  char out[64];
  EXPECT_EQ(OS_STS_SUCCESS, resolver.QueryA("192.168.1.20", out, sizeof out));
  EXPECT_STREQ("192.168.1.20", out);
  // Leading zeros do not write back the same: a name, which the isolated
  // network cannot resolve.
  EXPECT_EQ(OS_STS_FAIL, resolver.QueryA("192.168.001.020", out, sizeof out));
  EXPECT_STREQ("", out);
  EXPECT_EQ(OS_STS_FAIL, resolver.QueryA(nullptr, out, sizeof out));
  EXPECT_EQ(OS_STS_FAIL, resolver.QueryA("192.168.1.20", nullptr, sizeof out));
  EXPECT_EQ(OS_STS_FAIL, resolver.QueryA("192.168.1.20", out, 0));
  EXPECT_TRUE(Logged("null argument..."));
}

TEST_F(DnsResolver, TheServicesNetListAnswersWhileTheServiceDiscoversByMdns) {
  if (!Isolate()) GTEST_SKIP() << m_skip;
  WriteNetList(NetDevice("usb", "scan01._scanner._tcp.local", "10.0.0.9") +
               NetDevice("ether", "scan01._scanner._tcp.local", "192.168.1.20") +
               NetDevice("wifi", "other._scanner._tcp.local", "192.168.1.21"));
  COsDnsResolver resolver;
  char out[64];
  // Without mDNS discovery the file is not read.
  EXPECT_EQ(OS_STS_FAIL, resolver.QueryA("scan01.local", out, sizeof out));
  g_u32OsMonitorWireMask = COsMonitor::kMaskUsb | COsMonitor::kMaskMdns;
  struct Case {
    const char* szName;
    const char* szAddress;
  } cases[] = {
      {"scan01.local", "192.168.1.20"},   // the USB element before it is passed over
      {"SCAN01.LOCAL", "192.168.1.20"},   // case does not matter
      {"scan01", "192.168.1.20"},         // ".local" is added to a name without a dot
      {"other.local", "192.168.1.21"},
      {"scan01.example", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.szAddress[0] ? OS_STS_SUCCESS : OS_STS_FAIL, resolver.QueryA(c.szName, out, sizeof out)) << c.szName;
    EXPECT_STREQ(c.szAddress, out) << c.szName;
  }
}

TEST_F(DnsResolver, TheFirstARecordWithFourDataBytesIsTheAnswer) {
  COsDnsResolver resolver;
  if (!resolver.HasLibrary()) GTEST_SKIP() << "the system's resolver library is not installed";
  char out[64];
  // A CNAME first, then the A record.
  DnsAnswer cname;
  cname.Record(5, kCnameTarget).Record(1, {192, 168, 1, 20});
  EXPECT_TRUE(resolver.AnswerA(cname.bytes.data(), (int)cname.bytes.size(), out, sizeof out));
  EXPECT_STREQ("192.168.1.20", out);
  // A record with fewer data bytes at the answer's end is refused, not read
  // past.
  DnsAnswer shortA;
  shortA.Record(1, {10, 1});
  int count = -1;
  EXPECT_FALSE(resolver.AnswerA(shortA.bytes.data(), (int)shortA.bytes.size(), out, sizeof out, &count));
  EXPECT_STREQ("", out);
  EXPECT_EQ(1, count);
  // A longer one is no address either; the next good one is.
  DnsAnswer longA;
  longA.Record(1, {1, 2, 3, 4, 5}).Record(1, {10, 0, 0, 7});
  EXPECT_TRUE(resolver.AnswerA(longA.bytes.data(), (int)longA.bytes.size(), out, sizeof out));
  EXPECT_STREQ("10.0.0.7", out);
  // No A record at all, a cut message, a buffer too small for the address.
  DnsAnswer none;
  none.Record(5, kCnameTarget);
  EXPECT_FALSE(resolver.AnswerA(none.bytes.data(), (int)none.bytes.size(), out, sizeof out));
  EXPECT_FALSE(resolver.AnswerA(cname.bytes.data(), 11, out, sizeof out));
  char small[8];
  EXPECT_FALSE(resolver.AnswerA(cname.bytes.data(), (int)cname.bytes.size(), small, sizeof small));
  EXPECT_STREQ("", small);
}

TEST_F(DnsResolver, ANameIsQueriedFromTheSystemsDnsServer) {
  if (!Isolate()) GTEST_SKIP() << m_skip;
  std::string why;
  std::string resolv = m_dir / "resolv.conf";
  testsupport::WriteFileText(resolv, "nameserver 127.0.0.1\noptions timeout:5 attempts:2\n");
  if (!netns::BindResolvConf(resolv, &why)) GTEST_SKIP() << why;
  ASSERT_TRUE(netns::Ip("link set lo up", &why)) << why;
  testsupport::ChildProcess stub;
  std::string output = m_dir / "stub.out";
  ASSERT_TRUE(stub.Start({"python3", DRV_SOURCE_DIR "/sim/monitortools/dns-stub.py", "127.0.0.1", "53",
                          "scan01.example", "192.168.1.20"},
                         output));
  ASSERT_TRUE(stub.WaitForOutput(output, "ready", 30000)) << testsupport::ReadFileText(output);
  char out[64];
  EXPECT_EQ(OS_STS_SUCCESS, COsDnsResolver::DnsLookup("scan01.example", out, sizeof out));
  EXPECT_STREQ("192.168.1.20", out);
  // A third-party client reads the same answer.
  std::string dig;
  if (testsupport::RunProgram({"sh", "-c", "command -v dig >/dev/null && dig +short scan01.example A"}, &dig) == 0) {
    EXPECT_NE(std::string::npos, dig.find("192.168.1.20")) << dig;
  }
  EXPECT_EQ(OS_STS_FAIL, COsDnsResolver::DnsLookup("unknown.example", out, sizeof out));
  EXPECT_TRUE(Logged("m_pfnresquery failed...<unknown.example>"));
}

}  // namespace
