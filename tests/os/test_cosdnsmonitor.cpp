// The DNS-SD discovery: browser lines taken apart, records merged with the
// supported devices, reported once and written to net.list, removals, a
// browser that exits or is missing, and over-long lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "os/os_cosdevicelist.h"
#include "os/os_cosdnsresolver.h"
#include "tests/os/test_cosdnsmonitor_support.h"
#include "tests/os/test_cosmonitor_support.h"
#include "tests/support/usb_records.h"
#include "tests/support/thread_ends.h"

namespace {

// Feeds semicolon-separated browser lines to the DNS-SD monitor, first through ParseLine alone,
// then through a running StandInDnsMonitor whose child program reads them from a fifo. A line
// passed to Send is parsed, merged with the fixture's one supported device, reported through
// Reports::Callback and only then written to net.list, so the tests wait for a report first and
// poll the file afterwards. The inputs are mostly variants of this one resolved line, made by
// replacing exact pieces of its text such as eth0, IPv4 or A1B2.
const char kScan01[] =
    "=;eth0;IPv4;Scan01;_scanner._tcp;local;scan01.local;192.168.1.20;80;\"vid=0x1234\" \"pid=0x20\" \"sn=A1B2\" "
    "\"displayname=Desk\"\n";

// Swaps the first occurrence of any text, not just an interface, in its own copy, so calls can be
// nested. The text must occur in the line: otherwise find gives npos and replace throws
// std::out_of_range. Matching is case-sensitive, so replacing "Scan01" leaves scan01.local alone.
std::string WithInterface(std::string a_line, const std::string& a_from, const std::string& a_to) {
  a_line.replace(a_line.find(a_from), a_from.size(), a_to);
  return a_line;
}

TEST(DnsBrowserLine, ResolvedServicesBecomeRecordsOtherLinesAreIgnored) {
  OsDnsBrowserLine line;
  ASSERT_TRUE(COsDnsMonitor::ParseLine(kScan01, &line));
  EXPECT_TRUE(line.blAdd);
  EXPECT_STREQ("eth0", line.szInterface);
  // A reference into line, so the checks through it have to come before the next ParseLine
  // overwrites the record.
  const OsUsbFind& r = line.osusbfind;
  EXPECT_EQ(OS_USBWIRE_ETHER, r.eosusbwire);
  EXPECT_STREQ("192.168.1.20", r.szIpv4);
  EXPECT_STREQ("", r.szIpv6);
  EXPECT_STREQ("80", r.szLockPortOut);
  EXPECT_EQ(0x1234, r.lVid);
  EXPECT_EQ(0x20, r.lPid);
  EXPECT_STREQ("A1B2", r.szSerialNumber);
  // The single "sn" value of the TXT data fills both serial number fields.
  EXPECT_STREQ("A1B2", r.szNetSerialNumber);
  EXPECT_STREQ("Desk", r.szDeviceFriendlyName);
  EXPECT_STREQ("scan01.local", r.szHostName);
  // Joined from three separate fields, instance, type and domain: Scan01 + _scanner._tcp + local.
  // The host name plays no part in it.
  EXPECT_STREQ("Scan01._scanner._tcp.local", r.szMdnsName);

  ASSERT_TRUE(COsDnsMonitor::ParseLine(WithInterface(WithInterface(kScan01, "IPv4", "IPv6"), "192.168.1.20",
                                                     "fe80::2fc:ff:fe00:1").c_str(),
                                       &line));
  EXPECT_STREQ("fe80::2fc:ff:fe00:1", line.osusbfind.szIpv6);
  EXPECT_STREQ("", line.osusbfind.szIpv4);

  ASSERT_TRUE(COsDnsMonitor::ParseLine(WithInterface(kScan01, "eth0", "wlan1").c_str(), &line));
  EXPECT_EQ(OS_USBWIRE_WIFI, line.osusbfind.eosusbwire);

  // A TXT value longer than its field is cut; the others keep theirs.
  std::string longName = WithInterface(kScan01, "displayname=Desk", "displayname=" + std::string(200, 'd'));
  ASSERT_TRUE(COsDnsMonitor::ParseLine(longName.c_str(), &line));
  // The 200 letters are cut to the field's size less one, which leaves room for the terminating
  // zero.
  EXPECT_EQ(sizeof line.osusbfind.szDeviceFriendlyName - 1, strlen(line.osusbfind.szDeviceFriendlyName));
  EXPECT_STREQ("A1B2", line.osusbfind.szSerialNumber);

  // A removal with the full fields is a removal candidate.
  ASSERT_TRUE(COsDnsMonitor::ParseLine(WithInterface(kScan01, "=;", "-;").c_str(), &line));
  EXPECT_TRUE(line.blRemove);
  EXPECT_FALSE(line.blAdd);

  // The first two lines end after the domain and so carry no host, address or TXT data. The
  // interface names are refused by the parser itself, before any adapter is looked up. Unlike the
  // display name above, which is cut, an instance name that is too long rejects its whole line.
  for (const std::string& ignored :
       {std::string("+;eth0;IPv4;Scan01;_scanner._tcp;local\n"), std::string("-;eth0;IPv4;Scan01;_scanner._tcp;local\n"),
        WithInterface(kScan01, "eth0", "enp3s0"), WithInterface(kScan01, "eth0", "wlp2s0"),
        WithInterface(kScan01, "IPv4", "IPX"), std::string("=\n"), std::string(""),
        // an instance name that would not fit its field whole
        WithInterface(kScan01, "Scan01", std::string(250, 's'))})
    EXPECT_FALSE(COsDnsMonitor::ParseLine(ignored.c_str(), &line)) << ignored;
}

class DnsMonitor : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    // Set before a test can create its monitor and cleared first in TearDown, so the flag is on
    // just while a monitor may run.
    s_blOsDeviceListUpdateFileArmed = true;
    // An ASSERT inside a helper leaves only that helper; this wrapper also ends SetUp when the
    // fifo cannot be made.
    ASSERT_NO_FATAL_FAILURE(MakeToolFifo("avahi.fifo", "MONITORTOOLS_AVAHI_FIFO"));
    m_env.emplace_back("MONITORTOOLS_AVAHI_RECORD", "");
    OsUsbFind supported = testsupport::SupportedUsbScanner(0x20, "netmodel");
    supported.eosusbwire = OS_USBWIRE_ETHER;
    // Together with the product id 0x20 this equals the vid and pid in kScan01, which lets a
    // discovered scanner take over this record's folder, "netmodel".
    supported.lVid = 0x1234;
    m_psupported = new COsDeviceList();
    m_psupported->LinkCreate(&supported);
    m_pfilter = new COsDeviceList();
  }
  void TearDown() override {
    s_blOsDeviceListUpdateFileArmed = false;
    // The monitors hold pointers to both lists. They are locals of the test bodies and so are
    // already destroyed when the lists go.
    delete m_pfilter;
    delete m_psupported;
    MonitorTest::TearDown();
  }
  std::string NetList() { return testsupport::ReadFileText(Lists() + "/net.list"); }
  // net.list is written after the report: waits up to 30 s for it to list
  // a_count devices, and gives its text.
  std::string NetListOf(size_t a_count) {
    std::string text;
    for (int i = 0; i < 3000; ++i) {
      // The file may not exist yet, so that is tested before reading. The text is assigned inside
      // the condition: after a timeout the caller gets the last text read, or an empty one, and
      // has to check the count itself.
      if (testsupport::FileExists(Lists() + "/net.list") &&
          testsupport::CountOf(text = NetList(), "<device>") == a_count)
        break;
      usleep(10000);
    }
    return text;
  }

  COsDeviceList* m_psupported = nullptr;
  COsDeviceList* m_pfilter = nullptr;
};

TEST_F(DnsMonitor, AScannerIsReportedOnceMergedWithItsModelAndWrittenToNetList) {
  // Declared before the monitor and therefore destroyed after it, so a late callback still finds
  // its target.
  Reports reports;
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  ASSERT_TRUE(monitor.MonitorStart("_scanner._tcp.local", &Reports::Callback, &reports));
  EXPECT_STREQ("_scanner._tcp.local", monitor.Service(0));
  // An empty list gives a null snapshot, not an empty one, so callers have to test for null.
  EXPECT_EQ(nullptr, monitor.CacheGetSnapshot());
  Send(kScan01);
  ASSERT_TRUE(reports.WaitFor(1));
  OsUsbFind added = reports.At(0);
  EXPECT_EQ(OS_USBMONITORACTION_ADDED, added.eosusbmonitoraction);
  EXPECT_EQ(100u, added.uAdapterIndex);
  EXPECT_STREQ("netmodel", added.szFolder);  // from the supported device
  EXPECT_STREQ("Desk", added.szDeviceFriendlyName);  // as announced
  EXPECT_STREQ("adapter eth0", added.szDescription);
  EXPECT_STREQ("guid-100", added.szNicGuid);
  EXPECT_EQ(120000u, added.uTtl);
  EXPECT_STREQ("192.168.1.20", added.szDeviceFileName);
  EXPECT_STREQ("_scanner._tcp.local", added.szServiceName);
  // The bytes stand in written order: 192 at index 0, 20 at index 3.
  EXPECT_EQ(192, added.abIpv4[0]);

  // The same line again adds nothing; browse-only lines change nothing; an
  // over-long line is dropped and the next line still counts.
  Send(kScan01);
  Send("+;eth0;IPv4;Scan01;_scanner._tcp;local\n-;eth0;IPv4;Scan01;_scanner._tcp;local\n");
  Send(std::string(5000, 'x') + "\n");
  Send(WithInterface(WithInterface(kScan01, "eth0", "wlan1"), "A1B2", "C3D4"));
  ASSERT_TRUE(reports.WaitFor(2));
  // This is the index of wlan1. As the second report it also proves that the repeated, browse-only
  // and over-long lines sent earlier made no report of their own.
  EXPECT_EQ(201u, reports.At(1).uAdapterIndex);
  EXPECT_EQ(OS_USBWIRE_WIFI, reports.At(1).eosusbwire);
  EXPECT_TRUE(Logged("line too long, skipped"));

  std::string list = NetListOf(2);
  EXPECT_EQ(2u, testsupport::CountOf(list, "<device>"));
  EXPECT_NE(std::string::npos, list.find("Scan01._scanner._tcp.local"));
  std::string out;
  // An independent parser reads the file: xmllint exits with 0 only if the XML is well-formed.
  EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", Lists() + "/net.list"}, &out)) << out;
  COsDeviceList* snapshot = monitor.CacheGetSnapshot();
  ASSERT_NE(nullptr, snapshot);
  // The snapshot belongs to the caller, who deletes it.
  delete snapshot;

  // A removal line with the full fields takes the scanner away.
  Send(WithInterface(kScan01, "=;", "-;"));
  ASSERT_TRUE(reports.WaitFor(3));
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, reports.At(2).eosusbmonitoraction);
  EXPECT_EQ(0u, reports.At(2).uTtl);
  EXPECT_EQ(1u, testsupport::CountOf(NetListOf(1), "<device>"));
  monitor.MonitorStop();
  monitor.MonitorStop();
  // A second stop has to be harmless, and stopping reports no removal for the wlan1 scanner that
  // is still listed.
  EXPECT_EQ(3u, reports.Count());
}

// A dual-stack scanner announces itself over each protocol: the later line
// fills the address the listed record lacks, without a second report.
TEST_F(DnsMonitor, TheSecondProtocolsLineFillsTheAddressTheScannerLacks) {
  Reports reports;
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  ASSERT_TRUE(monitor.MonitorStart("_scanner._tcp.local", &Reports::Callback, &reports));
  const std::string ipv6 = WithInterface(WithInterface(kScan01, "IPv4", "IPv6"), "192.168.1.20", "fe80::20");
  Send(ipv6);
  ASSERT_TRUE(reports.WaitFor(1));
  EXPECT_STREQ("", reports.At(0).szIpv4);
  EXPECT_STREQ("fe80::20", reports.At(0).szIpv6);
  Send(kScan01);
  std::string list;
  // The file written for the IPv6 line already lists one device, so NetListOf(1) can return at
  // once. This outer loop is what waits for the rewrite that holds the IPv4 address.
  for (int i = 0; i < 3000 && (list = NetListOf(1)).find("192.168.1.20") == std::string::npos; ++i) usleep(10000);
  EXPECT_NE(std::string::npos, list.find("<ipv4><![CDATA[192.168.1.20]]></ipv4>")) << list;
  EXPECT_EQ(1u, reports.Count()) << "no second arrival";
  char address[32] = "";
  COsDnsResolver::FromServiceListText(list.c_str(), "Scan01", address, sizeof address);
  EXPECT_STREQ("192.168.1.20", address) << "the resolver finds the scanner's IPv4 address";
  COsDeviceList* snapshot = monitor.CacheGetSnapshot();
  ASSERT_NE(nullptr, snapshot);
  OsUsbFind* record = snapshot->LinkGetFirstAndLock("test", __FILE__, __LINE__, true);
  ASSERT_NE(nullptr, record);
  EXPECT_STREQ("192.168.1.20", record->szIpv4);
  // Filling the address late must also set the fields derived from it, the device file name and
  // the address bytes, not just the text.
  EXPECT_STREQ("192.168.1.20", record->szDeviceFileName);
  EXPECT_EQ(20, record->abIpv4[3]);
  EXPECT_STREQ("fe80::20", record->szIpv6) << "the first address stays";
  // LinkGetFirstAndLock took the lock, and it has to be released before the list is deleted.
  snapshot->LinkUnlock();
  delete snapshot;
  // The other way round: IPv4 first, then the IPv6 text is filled.
  const std::string other = WithInterface(kScan01, "A1B2", "C3D4");
  Send(other);
  ASSERT_TRUE(reports.WaitFor(2));
  Send(WithInterface(WithInterface(other, "IPv4", "IPv6"), "192.168.1.20", "fe80::21"));
  // Takes a new snapshot on each poll, because the fill happens after the report and makes no
  // report to wait for. Two scanners are listed by now, so the record is picked by its serial
  // number, and both addresses must be present: the IPv6 text is added without losing the IPv4
  // one.
  auto filled = [&] {
    bool seen = false;
    COsDeviceList* now = monitor.CacheGetSnapshot();
    if (!now) return false;
    for (OsUsbFind* p = now->LinkGetFirstAndLock("test", __FILE__, __LINE__, true); p; p = now->LinkGetNext(p))
      if (!strcmp(p->szSerialNumber, "C3D4")) seen = !strcmp(p->szIpv6, "fe80::21") && !strcmp(p->szIpv4, "192.168.1.20");
    now->LinkUnlock();
    delete now;
    return seen;
  };
  bool seen = false;
  for (int i = 0; i < 3000 && !(seen = filled()); ++i) usleep(10000);
  EXPECT_TRUE(seen);
  EXPECT_EQ(2u, reports.Count());
  monitor.MonitorStop();
}

TEST_F(DnsMonitor, ABrowserThatExitsIsStartedAgain) {
  Reports reports;
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  ASSERT_TRUE(monitor.MonitorStart("_scanner._tcp.local", &Reports::Callback, &reports));
  Send("exit\n");
  Send(kScan01);
  ASSERT_TRUE(reports.WaitFor(1));
  EXPECT_GE(monitor.spawns.load(), 1);
  // Wait for the restart by its count, with a generous bound.
  for (int i = 0; i < 600 && monitor.spawns < 2; ++i) {
    Send("exit\n");
    usleep(100000);
  }
  EXPECT_GE(monitor.spawns.load(), 2);
  monitor.MonitorStop();
}

TEST_F(DnsMonitor, AMissingBrowserLeavesTheMonitorRunningWithAnEmptyList) {
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  // Has to be set before the start, since SpawnBrowser reads it when it chooses the program.
  monitor.blMissingBrowser = true;
  ASSERT_TRUE(monitor.MonitorStart("_scanner._tcp.local", nullptr, nullptr));
  EXPECT_EQ(nullptr, monitor.CacheGetSnapshot());
  EXPECT_FALSE(monitor.MonitorStart("", nullptr, nullptr));
  monitor.MonitorStop();
}

// A discovery thread that ended before it reported its start (it died at
// once): the start answers failure instead of waiting for it for ever.
TEST_F(DnsMonitor, AStartWhoseThreadDiedBeforeItsReportAnswersFailure) {
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  {
    testsupport::ProcedureDies dies("dnsmonitor");
    // The time limit turns a start that hangs into a failed test instead of a blocked run.
    EXPECT_FALSE(testsupport::ReturnsWithin<bool>("the discovery's start", [&] {
      return monitor.MonitorStart("_scanner._tcp.local", nullptr, nullptr);
    }));
    EXPECT_EQ(1, dies.Died());
  }
  // Stopping after a failed start has to return as well.
  monitor.MonitorStop();
}

TEST_F(DnsMonitor, ServiceSlotsHoldEightNames) {
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(monitor.ServiceAdd(("s" + std::to_string(i)).c_str()));
  // s0 to s7 fill the eight slots, so the ninth name is refused.
  EXPECT_FALSE(monitor.ServiceAdd("s8"));
  monitor.ServiceClear();
  EXPECT_STREQ("", monitor.Service(0));
  // The monitor was never started here: there is no adapter list to hand out, yet the scan request
  // below still answers true.
  EXPECT_EQ(nullptr, monitor.NicsGet());
  EXPECT_FALSE(monitor.NicsRevert("a", "b"));
  EXPECT_TRUE(monitor.NicsScanSsid("UpdateList", nullptr, nullptr));
}

}  // namespace

namespace {

// "dnsmonitor" queues lines, "popendata" lists them, and callers take
// snapshots at the same time; a scan request cancels from yet another
// thread.
TEST_F(DnsMonitor, ThreadsOfTheBrowserTheParserAndSnapshotCallersShareTheList) {
  Reports reports;
  StandInDnsMonitor monitor(m_psupported, m_pfilter);
  ASSERT_TRUE(monitor.MonitorStart("_scanner._tcp.local", &Reports::Callback, &reports));
  std::atomic<bool> done{false};
  std::atomic<int> snapshots{0};
  std::thread reader([&] {
    while (!done) {
      // The snapshot is null until the first scanner is listed, and deleting null does nothing.
      delete monitor.CacheGetSnapshot();
      ++snapshots;
    }
  });
  std::thread canceller([&] { monitor.NicsScanSsid("UpdateList", nullptr, nullptr); });
  const int kScanners = 20;
  // The lines differ in nothing but the serial number, SN0 to SN19; the shared address and mDNS
  // name do not fold them into one record.
  for (int i = 0; i < kScanners; ++i) Send(WithInterface(kScan01, "A1B2", "SN" + std::to_string(i)));
  ASSERT_TRUE(reports.WaitFor(kScanners));
  canceller.join();
  // Set only after all reports have arrived, so the reader competes with the parser for the whole
  // run.
  done = true;
  reader.join();
  COsDeviceList* snapshot = monitor.CacheGetSnapshot();
  int count = 0;
  for (OsUsbFind* p = snapshot->LinkGetFirstAndLock("t", __FILE__, __LINE__, true); p; p = snapshot->LinkGetNext(p))
    ++count;
  snapshot->LinkUnlock();
  delete snapshot;
  EXPECT_EQ(kScanners, count);
  // Shows that the reader thread really took snapshots during the run.
  EXPECT_GT(snapshots.load(), 0);
  monitor.MonitorStop();
}

}  // namespace
