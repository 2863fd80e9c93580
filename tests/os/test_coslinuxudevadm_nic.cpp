// The network reader of udevadm's stream and the adapter list it keeps:
// the (net) blocks, nic.list as the service writes it, and the wireless
// networks that the iwgetid and iwlist stand-ins report.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "os/os_coslinuxiwlist.h"
#include "os/os_cosxmltask.h"
#include "tests/os/test_cosmonitor_support.h"
#include "tests/os/test_cosusbmonitor_support.h"
#include "tests/support/thread_ends.h"

namespace {

// The stand-ins answer at once and then end; the bound only covers a
// loaded machine.
const int kToolMs = 30000;

// The adapter reader with the wireless tools' stand-ins.
class StandInNicUdevadm : public StandInUdevadm {
 public:
  using StandInUdevadm::StandInUdevadm;

 protected:
  // Replaces only the choice of tools, so the rest of the reader runs unchanged. The two paths are
  // held in local strings because the scan gets plain pointers into them. The reserve passed at
  // the end is room the networks must leave free in the list.
  void ScanSsids(const char* a_szInterface, COsXmlTask* a_posxmltask) override {
    std::string iwgetid = MonitorTool("sbin/iwgetid"), iwlist = MonitorTool("sbin/iwlist");
    LinuxIwlistSsidScanWith(iwgetid.c_str(), iwlist.c_str(), a_szInterface, a_posxmltask, kToolMs, kToolMs,
                            SsidReserve());
  }
};

// Compared byte for byte with nic.list, so tabs, line ends and the order of the elements all
// count.
const char kEth0Nic[] =
    "\t<nic>\n"
    "\t\t<nicfriendlyname><![CDATA[eth0]]></nicfriendlyname>\n"
    "\t\t<nicdescription><![CDATA[Ethernet Connection (7) I219-V]]></nicdescription>\n"
    "\t\t<nicguid>enx02fc00000001</nicguid>\n"
    "\t\t<iftype>6</iftype>\n"
    "\t\t<ether>true</ether>\n"
    "\t</nic>\n";

// A Wi-Fi adapter has iftype 71 and one ssid element per network. The hex form has two digits per
// byte, so the seven bytes of HomeNet give fourteen, and the < and > of the second name can stand
// as they are inside CDATA.
const char kWlan0Nic[] =
    "\t<nic>\n"
    "\t\t<nicfriendlyname><![CDATA[wlan0]]></nicfriendlyname>\n"
    "\t\t<nicdescription><![CDATA[Wi-Fi 6 AX201]]></nicdescription>\n"
    "\t\t<nicguid>wlx02fc00000002</nicguid>\n"
    "\t\t<iftype>71</iftype>\n"
    "\t\t<wifi>true</wifi>\n"
    "\t\t<ssid>\n"
    "\t\t\t<ssidname><![CDATA[HomeNet]]></ssidname>\n"
    "\t\t\t<ssidnamehex><![CDATA[486f6d654e6574]]></ssidnamehex>\n"
    "\t\t\t<ssidprofile><![CDATA[HomeNet]]></ssidprofile>\n"
    "\t\t\t<connected>true</connected>\n"
    "\t\t</ssid>\n"
    "\t\t<ssid>\n"
    "\t\t\t<ssidname><![CDATA[Office <5G>]]></ssidname>\n"
    "\t\t\t<ssidnamehex><![CDATA[4f6666696365203c35473e]]></ssidnamehex>\n"
    "\t\t\t<ssidprofile><![CDATA[Office <5G>]]></ssidprofile>\n"
    "\t\t\t<connected>false</connected>\n"
    "\t\t</ssid>\n"
    "\t</nic>\n";

class NicReader : public MonitorTest {
 protected:
  void SetUp() override {
    MonitorTest::SetUp();
    Cfg(OS_CFGTAG_ROOTCOMMONDIRECTORY, m_dir / "shared");
    // A fatal assertion inside a helper only leaves that helper, so this wrapper is what makes
    // SetUp stop as well.
    ASSERT_NO_FATAL_FAILURE(MakeUdevFifo());
  }
  // Reads the file as it is at this moment. While the monitor runs, wait for the matching report
  // first, because the list is written by the reader's thread.
  std::string NicList() { return testsupport::ReadFileText(Lists() + "/nic.list"); }
  // xmllint reads the file as XML.
  void ExpectWellFormed() {
    std::string out;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", Lists() + "/nic.list"}, &out)) << out;
  }
};

TEST_F(NicReader, NetBlocksOfEthernetAndWifiAdaptersAreEventsOthersAreNot) {
  // No monitor is started here: the lines go straight into ParseLineNic on the test's own thread.
  COsLinuxUdevadm udevadm(nullptr);
  std::string eth0Upper = UdevBlock("net/eth0 (net)");
  // The 14 characters are the length of INTERFACE=eth0. Should the block lose that text, replace
  // throws on the npos position and the test fails instead of running with an unchanged block. The
  // upper-case name must still count as Ethernet and keep its case.
  eth0Upper.replace(eth0Upper.find("INTERFACE=eth0"), 14, "INTERFACE=ETH0");
  struct Case {
    std::string text;
    bool blEvent;
    EOSUSBWIRE eosusbwire;
    EOSUSBMONITORACTION eaction;
    const char* szName;
    const char* szDescription;
  } cases[] = {
      // The model's text wins over the vendor's that stands before it.
      {UdevBlock("] add      /devices/pci0000:00/0000:00:1f.6"), true, OS_USBWIRE_ETHER, OS_USBMONITORACTION_ADDED,
       "eth0", "Ethernet Connection (7) I219-V"},
      {UdevBlock("net/wlan0 (net)"), true, OS_USBWIRE_WIFI, OS_USBMONITORACTION_ADDED, "wlan0", "Wi-Fi 6 AX201"},
      {UdevBlock("] change "), true, OS_USBWIRE_ETHER, OS_USBMONITORACTION_NONE, "eth0", "Ethernet Connection (7) I219-V"},
      {UdevBlock("] remove   /devices/pci0000:00/0000:00:1f.6"), true, OS_USBWIRE_ETHER, OS_USBMONITORACTION_REMOVED,
       "eth0", ""},
      {eth0Upper, true, OS_USBWIRE_ETHER, OS_USBMONITORACTION_ADDED, "ETH0", "Ethernet Connection (7) I219-V"},
      // A predictable name of current systems is never an adapter here.
      {UdevBlock("net/enp3s0 (net)"), false, OS_USBWIRE_UNDEFINED, OS_USBMONITORACTION_NONE, "", ""},
      // A USB block has an INTERFACE property of its own.
      {UdevBlock("1-2:1.0 (usb)"), false, OS_USBWIRE_UNDEFINED, OS_USBMONITORACTION_NONE, "", ""},
  };
  for (const Case& c : cases) {
    // The parser gathers a block in this record line by line, so each case starts from zero and
    // cannot inherit a name or description from the one before.
    OsUsbFind record = {};
    std::vector<OsUsbFind> events;
    for (const std::string& line : Lines(c.text))
      if (udevadm.ParseLineNic(&record, line.c_str())) events.push_back(record);
    // Fatal on purpose, since the checks below index events[0]. It also catches a block that is
    // reported twice.
    ASSERT_EQ(c.blEvent ? 1u : 0u, events.size()) << c.text;
    if (!c.blEvent) continue;
    EXPECT_EQ(c.eosusbwire, events[0].eosusbwire);
    EXPECT_EQ(c.eaction, events[0].eosusbmonitoraction);
    EXPECT_STREQ(c.szName, events[0].szNicFriendlyName);
    EXPECT_STREQ(c.szDescription, events[0].szDescription);
  }
  // Reads the record itself once the last line is in, so the index and the guid have to be still
  // there after the block has ended.
  OsUsbFind record = {};
  for (const std::string& line : Lines(UdevBlock("net/wlan0 (net)"))) udevadm.ParseLineNic(&record, line.c_str());
  EXPECT_EQ(3u, record.uAdapterIndex);
  EXPECT_STREQ("wlx02fc00000002", record.szNicGuid);
}

TEST_F(NicReader, AdaptersComeAndGoInNicListWithTheNetworksOfWifi) {
  // Declared before the reader, so it is destroyed after it: the callback holds a pointer to this
  // object.
  Reports reports;
  StandInNicUdevadm udevadm(nullptr);
  ASSERT_TRUE(udevadm.MonitorStart(OS_USBWIRE_WIFI, nullptr, &Reports::Callback, &reports));
  Send(UdevBlock("] add      /devices/pci0000:00/0000:00:1f.6"));
  // The argument is the total number of reports since the start, not the number of new ones.
  ASSERT_TRUE(reports.WaitFor(1));
  EXPECT_EQ(std::string("<niclist>\n") + kEth0Nic + "</niclist>\n", NicList());
  ExpectWellFormed();

  Send(UdevBlock("net/wlan0 (net)"));
  ASSERT_TRUE(reports.WaitFor(2));
  EXPECT_EQ(std::string("<niclist>\n") + kEth0Nic + kWlan0Nic + "</niclist>\n", NicList());
  ExpectWellFormed();

  // A change that leaves the list as it was writes nothing and reports
  // nothing; the removal after it does both.
  Send(UdevBlock("] change "));
  Send(UdevBlock("] remove   /devices/pci0000:00/0000:00:1f.6"));
  ASSERT_TRUE(reports.WaitFor(3));
  // Index 2 is the third report. Had the change been reported, it would stand here in place of the
  // removal.
  EXPECT_EQ(OS_USBMONITORACTION_REMOVED, reports.At(2).eosusbmonitoraction);
  EXPECT_EQ(std::string("<niclist>\n") + kWlan0Nic + "</niclist>\n", NicList());

  // Nothing can be waited for after a block that must stay silent, so the removal sent behind it
  // serves as the marker that both were read.
  Send(UdevBlock("net/enp3s0 (net)"));
  Send(UdevBlock("] remove   /devices/pci0000:00/0000:00:14.3"));
  ASSERT_TRUE(reports.WaitFor(4));
  EXPECT_EQ("<niclist>\n</niclist>\n", NicList());
  ExpectWellFormed();
  udevadm.MonitorStop();
  // Two additions and two removals make four, which leaves no room for a report from the change or
  // from enp3s0.
  EXPECT_EQ(4u, reports.Count());
}

// The nic element the list holds for an Ethernet adapter.
std::string EtherNic(const std::string& a_name, const std::string& a_description) {
  // Has to stay in step with EtherBlock, which sends the same guid, g, and the description that is
  // expected here.
  return "\t<nic>\n\t\t<nicfriendlyname><![CDATA[" + a_name + "]]></nicfriendlyname>\n\t\t<nicdescription><![CDATA[" +
         a_description + "]]></nicdescription>\n\t\t<nicguid>g</nicguid>\n\t\t<iftype>6</iftype>\n\t\t<ether>true</ether>\n\t</nic>\n";
}

std::string EtherBlock(const char* a_szAction, const std::string& a_name, const std::string& a_description) {
  // The empty line at the end closes the block.
  return std::string("UDEV  [1.0] ") + a_szAction + " /devices/virtual/net/" + a_name + " (net)\nINTERFACE=" + a_name +
         "\nID_NET_NAME_MAC=g\nID_MODEL_FROM_DATABASE=" + a_description + "\n\n";
}

// Two adapters of even-length elements that swap places give texts with
// the same checksum: the second text is still written.
// A reader thread that ended before it reported its start (it died at
// once): the start answers failure instead of waiting for it for ever.
TEST_F(NicReader, AStartWhoseThreadDiedBeforeItsReportAnswersFailure) {
  StandInNicUdevadm udevadm(nullptr);
  // Must be in place before the start, as it acts on the thread procedure of that name.
  testsupport::ProcedureDies dies("MonitorUdevadmNic");
  // Turns a start that never returns into a failed test instead of a hung run.
  EXPECT_FALSE(testsupport::ReturnsWithin<bool>("the adapter reader's start", [&] {
    return udevadm.MonitorStart(OS_USBWIRE_WIFI, nullptr, nullptr, nullptr);
  }));
  // Shows that the start failed because its thread died, and not for some other reason.
  EXPECT_EQ(1, dies.Died());
}

TEST_F(NicReader, AListOfEqualChecksumButOtherTextIsStillWritten) {
  // The Internet checksum adds up 16-bit words. Elements of even length keep their words whole
  // when they swap places, so the sum stays the same, while an odd length would move bytes to the
  // other half of a word. When "m" gives an odd length, "mm" makes it even; both names have five
  // letters, so one test covers both elements.
  std::string description = EtherNic("ethab", "m").size() % 2 ? "mm" : "m";
  Reports reports;
  StandInNicUdevadm udevadm(nullptr);
  ASSERT_TRUE(udevadm.MonitorStart(OS_USBWIRE_WIFI, nullptr, &Reports::Callback, &reports));
  Send(EtherBlock("add", "ethab", description));
  Send(EtherBlock("add", "ethba", description));
  ASSERT_TRUE(reports.WaitFor(2));
  std::string before = NicList();
  EXPECT_EQ("<niclist>\n" + EtherNic("ethab", description) + EtherNic("ethba", description) + "</niclist>\n", before);
  // An adapter that returns is appended, so removing ethab and adding it again turns the order
  // ethab, ethba into ethba, ethab.
  Send(EtherBlock("remove", "ethab", description));
  ASSERT_TRUE(reports.WaitFor(3));
  Send(EtherBlock("add", "ethab", description));
  // A reader that compared only checksums with the last text it wrote could take the swapped list
  // for the old one and would never send this report.
  ASSERT_TRUE(reports.WaitFor(4)) << "the swapped list was not written";
  std::string after = NicList();
  EXPECT_EQ("<niclist>\n" + EtherNic("ethba", description) + EtherNic("ethab", description) + "</niclist>\n", after);
  // Checks the premise: with different checksums, the test would say nothing about the case it is
  // meant for.
  EXPECT_EQ(COsMem::ChecksumInternet(before.data(), (int)before.size()),
            COsMem::ChecksumInternet(after.data(), (int)after.size()));
  udevadm.MonitorStop();
}

class SsidScan : public NicReader {
 protected:
  void SetUp() override {
    NicReader::SetUp();
    m_iw = m_dir / "iw";
    mkdir(m_iw.c_str(), 0755);
    m_env.emplace_back("MONITORTOOLS_IW_DIR", m_iw.c_str());
  }
  // An empty a_connected writes no iwgetid recording, which stands for an adapter without a
  // connection. The names go in unescaped, as the scan has to cope with them raw.
  void Record(const std::string& a_connected, const std::vector<std::string>& a_names) {
    if (!a_connected.empty()) testsupport::WriteFileText(m_iw + "/wlan9.iwgetid", "wlan9     ESSID:\"" + a_connected + "\"\n");
    std::string scan = "wlan9     Scan completed :\n";
    for (const std::string& name : a_names)
      scan += "          Cell 01 - Address: 02:00:00:00:00:01\n                    ESSID:\"" + name + "\"\n";
    testsupport::WriteFileText(m_iw + "/wlan9.iwlist", scan);
  }
  // Runs one scan on the calling thread into a task of its own, without the reader or nic.list.
  // The niclist and nic wrappers give the text the single root element that xmllint insists on,
  // and they are closed in reverse order. The text is copied out before the task goes away.
  std::string Scan() {
    COsXmlTask task(nullptr, 65536);
    task.StartNonTask("niclist", 0);
    task.StartCommand("nic", 1);
    std::string iwgetid = MonitorTool("sbin/iwgetid"), iwlist = MonitorTool("sbin/iwlist");
    LinuxIwlistSsidScanWith(iwgetid.c_str(), iwlist.c_str(), "wlan9", &task, kToolMs, kToolMs);
    task.FinalizeCommand("nic");
    task.FinalizeNonTask("niclist");
    std::string text = task.GetTaskBuffer();
    testsupport::WriteFileText(m_dir / "scan.xml", text);
    std::string out;
    EXPECT_EQ(0, testsupport::RunProgram({"xmllint", "--noout", m_dir / "scan.xml"}, &out)) << out << text;
    return text;
  }
  std::string m_iw;
};

// More networks than the list has room for, each of the longest name and
// every character of it split in CDATA: the networks are cut short, each
// one listed whole, and the adapter after the Wi-Fi one keeps its place.
TEST_F(SsidScan, NetworksPastTheListsRoomShortenItAndEveryAdapterStays) {
  // Ends at exactly 255 bytes, 85 times "]]>". In CDATA each of these grows from 3 to 15
  // characters, so one name takes 1275, and it is written both as name and as profile. With 510
  // hex digits on top, 400 networks would need over 1.2 million characters.
  std::string name;
  while (name.size() + 3 <= 255) name += "]]>";
  std::string scan = "wlan0     Scan completed :\n";
  for (int cell = 0; cell < 400; cell++) scan += "          Cell - Address: 02:00:00:00:00:01\n          ESSID:\"" + name + "\"\n";
  testsupport::WriteFileText(m_iw + "/wlan0.iwlist", scan);
  Reports reports;
  StandInNicUdevadm udevadm(nullptr);
  ASSERT_TRUE(udevadm.MonitorStart(OS_USBWIRE_WIFI, nullptr, &Reports::Callback, &reports));
  Send(UdevBlock("net/wlan0 (net)"));
  ASSERT_TRUE(reports.WaitFor(1));
  Send(EtherBlock("add", "eth1", "m"));
  ASSERT_TRUE(reports.WaitFor(2));
  udevadm.MonitorStop();
  const std::string list = NicList();
  ExpectWellFormed();
  const size_t networks = testsupport::CountOf(list, "<ssid>");
  EXPECT_GT(networks, 0u);
  EXPECT_LT(networks, 400u);
  // Equal counts mean that no network was cut off in the middle.
  EXPECT_EQ(networks, testsupport::CountOf(list, "</ssid>"));
  // eth1 is added after the networks have used up their share, so it is listed only if they left
  // room for it.
  EXPECT_NE(std::string::npos, list.find(EtherNic("eth1", "m"))) << list.size();
  EXPECT_TRUE(Logged("no room for more networks of wlan0"));
}

TEST_F(SsidScan, NamesStayReadableInCdataAndTheirHexIsTwoDigitsPerByte) {
  // Covers markup, the CDATA end mark, plain text and a name of five bytes in UTF-8, which must
  // give ten hex digits.
  Record("a<b", {"a<b", "x]]>y", "abc", "caf\xc3\xa9"});
  std::string text = Scan();
  EXPECT_NE(std::string::npos, text.find("<ssidname><![CDATA[a<b]]></ssidname>"));
  EXPECT_NE(std::string::npos, text.find("<ssidnamehex><![CDATA[613c62]]></ssidnamehex>"));
  EXPECT_NE(std::string::npos, text.find("<ssidnamehex><![CDATA[616263]]></ssidnamehex>"));
  EXPECT_NE(std::string::npos, text.find("<ssidnamehex><![CDATA[636166c3a9]]></ssidnamehex>"));
  // "]]>" is split across two sections and reads back whole.
  EXPECT_NE(std::string::npos, text.find("<![CDATA[x]]]]><![CDATA[>y]]>"));
  EXPECT_EQ(1u, testsupport::CountOf(text, "<connected>true</connected>"));
  // Four networks were recorded and one is connected, so the other three must say false
  // explicitly.
  EXPECT_EQ(3u, testsupport::CountOf(text, "<connected>false</connected>"));
}

TEST_F(SsidScan, WithoutAConnectionOrAScanTheListOnlyShortens) {
  Record("", {"First", "Second"});
  std::string text = Scan();
  EXPECT_EQ(2u, testsupport::CountOf(text, "<ssid>"));
  EXPECT_EQ(0u, testsupport::CountOf(text, "<connected>true</connected>"));
  // Takes away the scan recording, so the second scan finds no networks. Scan still checks that
  // the remaining text is well-formed.
  unlink((m_iw + "/wlan9.iwlist").c_str());
  EXPECT_EQ(0u, testsupport::CountOf(Scan(), "<ssid>"));
}

TEST(SsidText, EssidLinesAndHexForms) {
  struct Case {
    const char* szLine;
    bool blEssid;
    const char* szName;
  } cases[] = {
      {"wlan0     ESSID:\"HomeNet\"\n", true, "HomeNet"},
      {"                    ESSID:\"with \"quotes\" inside\"\r\n", true, "with \"quotes\" inside"},
      {"                    ESSID:\"\"\n", true, ""},
      {"                    ESSID:\"unterminated\n", true, ""},
      {"                    ESSID:off/any\n", false, ""},
      {"          Cell 01 - Address: 02:11:22:33:44:01\n", false, ""},
  };
  for (const Case& c : cases) {
    // Starts as "x" to show that the name is emptied even when the line is refused.
    char name[256] = "x";
    EXPECT_EQ(c.blEssid, OsIwlistEssid(c.szLine, name, sizeof name)) << c.szLine;
    EXPECT_STREQ(c.szName, name) << c.szLine;
  }
  char name[256];
  std::string longName = "wlan0 ESSID:\"" + std::string(400, 'n') + "\"";
  EXPECT_TRUE(OsIwlistEssid(longName.c_str(), name, sizeof name));
  // 400 characters are cut to 255, which leaves the last byte of the buffer for the terminator.
  EXPECT_EQ(255u, strlen(name));
  // Three bytes need six digits and a terminator, 7 in all, and fit. Four bytes need 9, and the
  // answer is then an empty string rather than half a name.
  char hex[8];
  EXPECT_TRUE(OsSsidHex("abc", hex, sizeof hex));
  EXPECT_STREQ("616263", hex);
  EXPECT_FALSE(OsSsidHex("abcd", hex, sizeof hex));
  EXPECT_STREQ("", hex);
  // A byte above 0x7f must still give two digits, not a sign-extended ffffffff.
  EXPECT_TRUE(OsSsidHex("\xff", hex, sizeof hex));
  EXPECT_STREQ("ff", hex);
}

}  // namespace
